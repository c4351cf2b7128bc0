// Where decoded spectrum points go. The efficient decoders compute their points chunk by
// chunk straight into a sink: a VectorSink collects the whole list, a GatherSink feeds each
// point to the ranges of a RangeGatherer and stops the decoder as soon as every range is
// closed, so points after the stop are never computed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "blocks/gathering.hpp"
#include "format/points.hpp"

namespace vesk::blocks {

// Points per chunk: small enough to stay in L1, large enough to amortise the sink call.
inline constexpr std::size_t kChunkPoints = 256;

class VectorSink {
  public:
    explicit VectorSink(std::vector<Point>& points) : points_(points) {}

    // An efficient segment replaces the points of the segments before it.
    void replace() { points_.clear(); }
    void reserve(std::size_t n) { points_.reserve(points_.size() + n); }
    // Room for the next `n` points; done(n) hands them over and says whether to go on.
    [[nodiscard]] Point* chunk(std::size_t n) {
        const std::size_t base = points_.size();
        points_.resize(base + n);
        return points_.data() + base;
    }
    [[nodiscard]] bool done(std::size_t /*n*/) { return true; }

    // Decoders that build a whole array at once append to this vector, then call flush().
    [[nodiscard]] std::vector<Point>& whole() { return points_; }
    [[nodiscard]] bool flush() { return true; }
    [[nodiscard]] bool stopped() const { return false; }

  private:
    std::vector<Point>& points_;
};

class GatherSink {
  public:
    explicit GatherSink(RangeGatherer& gatherer) : gatherer_(gatherer) {}

    // Fed points stay fed: a later efficient segment does not take them back.
    void replace() {}
    void reserve(std::size_t /*n*/) {}
    [[nodiscard]] Point* chunk(std::size_t n) {
        buffer_.resize(std::max(buffer_.size(), n));
        return buffer_.data();
    }
    [[nodiscard]] bool done(std::size_t n) { return feed(buffer_.data(), n); }

    [[nodiscard]] std::vector<Point>& whole() {
        buffer_.clear();
        return buffer_;
    }
    [[nodiscard]] bool flush() { return feed(buffer_.data(), buffer_.size()); }

    // True once every range closed: the rest of the spectrum is not read.
    [[nodiscard]] bool stopped() const { return stopped_; }

  private:
    bool feed(const Point* points, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (gatherer_.feed(points[i].x, points[i].intensity)) {
                stopped_ = true;
                return false;
            }
        }
        return true;
    }

    RangeGatherer& gatherer_;
    std::vector<Point> buffer_;
    bool stopped_ = false;
};

}  // namespace vesk::blocks
