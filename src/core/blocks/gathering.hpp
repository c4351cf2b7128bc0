// Multiple-range gathering: the points of one spectrum filed into every x range that holds
// them, without building the spectrum's point list. Decoding stops as soon as every range
// has seen a point above it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

// One range as the caller hands it in. `closed` is true once a point above the range was
// seen in the current spectrum. `unusable` marks a range whose fields could not be had; it
// fails (UnusableRange) at the first point that reaches it while it is still open.
struct RangeTarget {
    Window window;
    double minimum_intensity = 0.0;
    bool closed = false;
    bool unusable = false;
};

struct UnusableRange {
    explicit UnusableRange(std::size_t index) : index(index) {}
    // Defined in gathering.cpp, so that the type_info lives in the core alone (see errors.hpp).
    virtual ~UnusableRange();
    std::size_t index;
};

// A point collected by range `range`, in feeding order.
struct CollectedPoint {
    std::size_t range;
    Point point;
};

class RangeGatherer {
  public:
    explicit RangeGatherer(std::vector<RangeTarget> targets) : targets_(std::move(targets)) {}

    // Files one point; true when every range is closed for this spectrum (at once for no
    // ranges). Both ends are inclusive; a NaN x lands in every open range.
    bool feed(double x, double intensity) {
        std::size_t closed = 0;
        for (std::size_t i = 0; i < targets_.size(); ++i) {
            RangeTarget& t = targets_[i];
            if (t.closed) {
                ++closed;
            } else if (t.unusable) {
                throw UnusableRange{i};
            } else if (t.window.min > x) {
                // below the range
            } else if (t.window.max < x) {
                t.closed = true;
                ++closed;
            } else if (!(t.minimum_intensity > intensity)) {
                collected_.push_back(CollectedPoint{i, Point{x, intensity}});
            }
        }
        return closed == targets_.size();
    }

    // Feeds the points {xs[i], ys[i]} in order; true as soon as every range is closed, as
    // feed() tells it. One usable range, the max plot's, is filed without the walk over the
    // ranges.
    bool feed_all(const double* xs, const double* ys, std::size_t n) {
        if (targets_.size() != 1 || targets_[0].unusable || targets_[0].closed) {
            for (std::size_t i = 0; i < n; ++i) {
                if (feed(xs[i], ys[i])) {
                    return true;
                }
            }
            return false;
        }
        RangeTarget& t = targets_[0];
        for (std::size_t i = 0; i < n; ++i) {
            const double x = xs[i];
            if (t.window.min > x) {
                continue;
            }
            if (t.window.max < x) {
                t.closed = true;
                return true;
            }
            if (!(t.minimum_intensity > ys[i])) {
                collected_.push_back(CollectedPoint{0, Point{x, ys[i]}});
            }
        }
        return false;
    }

    // A bound below which a point changes nothing: every x < passes_below() lies under every
    // open range, so feeding it files nothing, closes nothing and returns false (its
    // intensity is never looked at). -inf when no point can be passed over: no range is open
    // (the first point ends the spectrum), an open range is unusable (it fails at any point)
    // or has a NaN minimum (no x lies under it).
    [[nodiscard]] double passes_below() const {
        double low = std::numeric_limits<double>::infinity();
        bool open = false;
        for (const RangeTarget& t : targets_) {
            if (t.closed) {
                continue;
            }
            if (t.unusable || std::isnan(t.window.min)) {
                return -std::numeric_limits<double>::infinity();
            }
            low = std::min(low, t.window.min);
            open = true;
        }
        return open ? low : -std::numeric_limits<double>::infinity();
    }

    // Opens every range again and drops what was collected, for the next spectrum; the
    // collected points' storage is kept.
    void restart() {
        for (RangeTarget& t : targets_) {
            t.closed = false;
        }
        collected_.clear();
    }

    [[nodiscard]] const std::vector<RangeTarget>& targets() const { return targets_; }
    [[nodiscard]] const std::vector<CollectedPoint>& collected() const { return collected_; }

  private:
    std::vector<RangeTarget> targets_;
    std::vector<CollectedPoint> collected_;
};

// Mass-spectrum block at the cursor: every segment's points are fed in stored order; after
// the segment in which every range closed, returns at once (the rest of the block and its end
// marker stay unread).
void gather_spectrum(format::TaggedReader& reader, RangeGatherer& gatherer);

// DAD block at the cursor: all segments are read, then each wavelength is fed with its
// intensity (0 beyond the last); an early stop leaves END_OF_SPECTRUM unread.
void gather_dad_spectrum(format::TaggedReader& reader, std::span<const double> wavelengths,
                         RangeGatherer& gatherer);

}  // namespace vesk::blocks
