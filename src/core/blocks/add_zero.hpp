// Rebuilding the zero-intensity points of a filtered SCIEX profile. One algorithm serves the
// decoder (plain vectors) and the reader's Python method (lists written in place), so it is
// written against a small set of accessors:
//   filtered_size()            number of stored steps F
//   filtered_step(i)           F[i] (may throw the look-up failure of a missing element)
//   set_step(c, value)         X[c] = value (may throw the failure of a missing slot)
//   set_zero_intensity(c)      Y[c] = 0
//   copy_intensity(c, i)       Y[c] = G[i] (G[i] is looked up first)
// The accessors are called in exactly the order of the assignments, so a failure leaves the
// slots written before it in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk::blocks {

template <typename Ops>
void add_zero(std::int64_t min_index_diff, Ops& ops) {
    using Wide = __int128;
    const Wide d = min_index_diff;
    ops.set_step(0, Wide{ops.filtered_step(0)} - d);
    ops.set_zero_intensity(0);
    ops.set_step(1, d);
    ops.copy_intensity(1, 0);
    std::size_t c = 2;
    const std::size_t n = ops.filtered_size();
    for (std::size_t i = 1; i < n; ++i) {
        const Wide step = ops.filtered_step(i);
        if (step > d) {
            // A gap: one zero point d after the previous stored point, one d before this one.
            ops.set_step(c, d);
            ops.set_zero_intensity(c);
            ops.set_step(c + 1, step - 2 * d);
            ops.set_zero_intensity(c + 1);
            ops.set_step(c + 2, d);
            ops.copy_intensity(c + 2, i);
            c += 3;
        } else {
            ops.set_step(c, step);
            ops.copy_intensity(c, i);
            c += 1;
        }
    }
    ops.set_step(c, d);
    ops.set_zero_intensity(c);
}

}  // namespace vesk::blocks
