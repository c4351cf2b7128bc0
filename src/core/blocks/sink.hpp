// What a spectrum decoder hands its points to. The decoders compute their points chunk by chunk
// straight into a sink and never build a point list of their own: VectorSink (point_sink.hpp)
// collects the whole list, GatherSink (point_sink.hpp) files the points into the ranges of a
// RangeGatherer, WindowSumSink (window_sums.hpp) sums them into many m/z windows at once. Each
// decoder is a template over its sink, constrained by PointSink.
#pragma once

#include <concepts>
#include <cstddef>
#include <vector>

#include "format/points.hpp"

namespace vesk::blocks {

// Points per chunk: small enough to stay in L1, large enough to amortise the sink call.
inline constexpr std::size_t kChunkPoints = 256;

template <typename S>
concept PointSink = requires(S& sink, const S& seen, const double* xs, const double* ys,
                             std::size_t k) {
    // An efficient segment replaces the points of the segments before it.
    sink.replace();
    // k more points are coming, for a sink that keeps them.
    sink.reserve(k);
    // How many of the next k points (their x values in xs) the sink passes over unseen: their
    // intensities need not be computed.
    { seen.passed_over(xs, k) } -> std::same_as<std::size_t>;
    // Hands over the next k points; false when the sink wants no more of them.
    { sink.take(xs, ys, k) } -> std::same_as<bool>;
    // A decoder that builds a whole array at once appends it to whole(), then calls flush(),
    // which hands it over as take() does.
    { sink.whole() } -> std::same_as<std::vector<Point>&>;
    { sink.flush() } -> std::same_as<bool>;
    // True once the sink wants no more points of this spectrum.
    { seen.stopped() } -> std::same_as<bool>;
};

}  // namespace vesk::blocks
