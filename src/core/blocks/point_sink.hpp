// Two sinks (sink.hpp) of decoded spectrum points: a VectorSink collects the whole list, a
// GatherSink feeds each point to the ranges of a RangeGatherer and stops the decoder as soon as
// every range is closed, so points after the stop are never computed.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "blocks/gathering.hpp"
#include "blocks/sink.hpp"
#include "format/points.hpp"

namespace vesk::blocks {

// The points {xs[j], ys[j]} as an iterator range, so a vector constructs each one in place
// instead of zero-filling its new room before it is written.
class ZipPoints {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Point;
    using difference_type = std::ptrdiff_t;
    using pointer = const Point*;
    using reference = Point;

    ZipPoints() = default;
    ZipPoints(const double* xs, const double* ys) : xs_(xs), ys_(ys) {}

    [[nodiscard]] Point operator*() const { return Point{*xs_, *ys_}; }
    ZipPoints& operator++() {
        ++xs_;
        ++ys_;
        return *this;
    }
    ZipPoints operator++(int) {
        ZipPoints before = *this;
        ++*this;
        return before;
    }
    [[nodiscard]] bool operator==(const ZipPoints& other) const { return xs_ == other.xs_; }

  private:
    const double* xs_ = nullptr;
    const double* ys_ = nullptr;
};

class VectorSink {
  public:
    explicit VectorSink(std::vector<Point>& points) : points_(points) {}

    // An efficient segment replaces the points of the segments before it.
    void replace() { points_.clear(); }
    void reserve(std::size_t n) { points_.reserve(points_.size() + n); }
    // How many of the next k points (their x values in xs) the sink passes over unseen: none.
    [[nodiscard]] static constexpr std::size_t passed_over(const double* /*xs*/,
                                                           std::size_t /*k*/) {
        return 0;
    }
    // Hands over the next k points; says whether to go on.
    [[nodiscard]] bool take(const double* xs, const double* ys, std::size_t k) {
        points_.insert(points_.end(), ZipPoints(xs, ys), ZipPoints(xs + k, ys + k));
        return true;
    }

    // Decoders that build a whole array at once append to this vector, then call flush().
    [[nodiscard]] std::vector<Point>& whole() { return points_; }
    [[nodiscard]] bool flush() { return true; }
    [[nodiscard]] bool stopped() const { return false; }

  private:
    std::vector<Point>& points_;
};
static_assert(PointSink<VectorSink>);

class GatherSink {
  public:
    explicit GatherSink(RangeGatherer& gatherer) : gatherer_(gatherer) {}

    // Fed points stay fed: a later efficient segment does not take them back.
    void replace() {}
    void reserve(std::size_t /*n*/) {}
    // The leading points that lie below every open range: feeding them would change nothing,
    // so they are skipped and their intensities need not be computed.
    [[nodiscard]] std::size_t passed_over(const double* xs, std::size_t k) const {
        const double below = gatherer_.passes_below();
        std::size_t j = 0;
        while (j < k && xs[j] < below) {
            ++j;
        }
        return j;
    }
    [[nodiscard]] bool take(const double* xs, const double* ys, std::size_t k) {
        for (std::size_t i = 0; i < k; ++i) {
            if (gatherer_.feed(xs[i], ys[i])) {
                stopped_ = true;
                return false;
            }
        }
        return true;
    }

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
static_assert(PointSink<GatherSink>);

}  // namespace vesk::blocks
