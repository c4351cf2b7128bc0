// The one loop that hands a segment's points to a sink: chunk by chunk, every m/z value
// computed (sources may keep running sums) but intensities only of the points the sink looks
// at, until the sink has them all or wants no more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "blocks/sink.hpp"

namespace vesk::blocks {

// `mz` and `intensity` fill the values of points [begin, begin + k) into a double array; the
// m/z source is asked for consecutive chunks in order, the intensity source for any stretch.
template <PointSink Sink, typename Mz, typename Intensity>
void emit(Sink& sink, std::int64_t count, Mz&& mz, const Intensity& intensity) {
    if (sink.stopped()) {
        return;  // an earlier segment ended it
    }
    const auto n = static_cast<std::size_t>(count);
    sink.reserve(n);
    double xs[kChunkPoints];
    double ys[kChunkPoints];
    for (std::size_t begin = 0; begin < n; begin += kChunkPoints) {
        const std::size_t k = std::min(kChunkPoints, n - begin);
        mz.fill(begin, k, xs);
        const std::size_t skipped = sink.passed_over(xs, k);
        if (skipped == k) {
            continue;
        }
        intensity.fill(begin + skipped, k - skipped, ys);
        if (!sink.take(xs + skipped, ys, k - skipped)) {
            return;
        }
    }
}

}  // namespace vesk::blocks
