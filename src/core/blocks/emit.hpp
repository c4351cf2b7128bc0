// The one loop that hands a segment's points to a sink: chunk by chunk, every m/z value
// computed (sources may keep running sums) but intensities only of the points the sink looks
// at (a sink that says lazy_for the segment asks for each as it takes the point), until the
// sink has them all or wants no more.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "blocks/sink.hpp"

namespace vesk::blocks {

// The intensities of a stretch of points, computed a few at a time as a sink first asks for
// them: `values` gets them, [j] gives that of point j of the stretch.
template <typename Intensity>
class LazyIntensities {
  public:
    LazyIntensities(const Intensity& source, std::size_t begin, std::size_t k, double* values)
        : source_(source), begin_(begin), k_(k), values_(values) {}
    // The source is kept by reference.
    LazyIntensities(const Intensity&& source, std::size_t begin, std::size_t k,
                    double* values) = delete;

    [[nodiscard]] double operator[](std::size_t j) {
        if (j < from_ || j >= to_) {
            from_ = j;
            to_ = std::min(k_, j + kAtOnce);
            source_.fill(begin_ + from_, to_ - from_, values_ + from_);
        }
        return values_[j];
    }

  private:
    static constexpr std::size_t kAtOnce = 16;
    const Intensity& source_;
    std::size_t begin_;
    std::size_t k_;
    double* values_;
    std::size_t from_ = 0;
    std::size_t to_ = 0;
};

// `mz` and `intensity` fill the values of points [begin, begin + k) into a double array; the
// m/z source is asked for consecutive chunks in order, the intensity source for any stretch.
template <PointSink Sink, typename Mz, typename Intensity>
void emit(Sink& sink, std::int64_t count, Mz&& mz, const Intensity& intensity) {
    if (sink.stopped()) {
        return;  // an earlier segment ended it
    }
    const auto n = static_cast<std::size_t>(count);
    sink.reserve(n);
    bool lazy = false;
    if constexpr (requires { sink.lazy_for(n); }) {
        lazy = sink.lazy_for(n);
    }
    double xs[kChunkPoints];
    double ys[kChunkPoints];
    for (std::size_t begin = 0; begin < n; begin += kChunkPoints) {
        const std::size_t k = std::min(kChunkPoints, n - begin);
        mz.fill(begin, k, xs);
        const std::size_t skipped = sink.passed_over(xs, k);
        if (skipped == k) {
            continue;
        }
        if constexpr (requires(LazyIntensities<Intensity> & ys_of) {
                          sink.take_lazily(xs, ys_of, k);
                      }) {
            if (lazy) {
                LazyIntensities<Intensity> ys_of(intensity, begin + skipped, k - skipped, ys);
                if (!sink.take_lazily(xs + skipped, ys_of, k - skipped)) {
                    return;
                }
                continue;
            }
        }
        intensity.fill(begin + skipped, k - skipped, ys);
        if (!sink.take(xs + skipped, ys, k - skipped)) {
            return;
        }
    }
}

}  // namespace vesk::blocks
