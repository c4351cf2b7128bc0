// Position arithmetic on int64 values that come from a file. QepFileReader's positions are
// Python ints, which do not overflow; 64 bits are plenty for any real file, and saturating keeps
// absurd stored values from overflowing (a saturated position lies outside every file, so it
// is refused or ignored exactly as the exact value would be).
#pragma once

#include <cstdint>
#include <limits>

namespace vesk::io {

[[nodiscard]] inline std::int64_t add_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return r;
}

[[nodiscard]] inline std::int64_t mul_sat(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r)) {
        return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                  : std::numeric_limits<std::int64_t>::max();
    }
    return r;
}

}  // namespace vesk::io
