// Extracted-ion sums over several m/z windows, computed while a spectrum is decoded: no point
// list is built, and a point costs work only for the windows that can still hold it.
//
// For every window the result is exactly that of scanning the spectrum's whole point list in
// stored order: a point below the window (x < min) is passed over, the first point above it
// (x > max) ends the window's scan, every other point is summed, and the base x is the x of
// the first point of the largest intensity (0.0 when none). A NaN x is neither below nor above
// any window, and a window with a NaN bound neither passes over nor ends at any point, as the
// comparisons of the scan make it.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

struct WindowSum {
    double base_peak = -DBL_MAX;
    double base_x = 0.0;
    double sum = 0.0;

    void add(double x, double intensity) {
        if (base_peak < intensity) {
            base_peak = intensity;
            base_x = x;
        }
        sum += intensity;
    }
};

class WindowSumSink {
  public:
    struct Bounds {
        double min;
        double max;
    };

    // Starts a spectrum over `windows`, whose results come out in the same order.
    void start(std::span<const Bounds> windows) {
        windows_.assign(windows.begin(), windows.end());
        by_min_.resize(windows_.size());
        for (std::size_t i = 0; i < by_min_.size(); ++i) {
            by_min_[i] = i;
        }
        // A NaN lower bound passes over no point: such a window starts with the first one.
        // Callers usually hand the windows in order already.
        const auto key = [this](std::size_t w) {
            const double min = windows_[w].min;
            return std::isnan(min) ? -std::numeric_limits<double>::infinity() : min;
        };
        const auto by_start = [&](std::size_t a, std::size_t b) { return key(a) < key(b); };
        if (!std::is_sorted(by_min_.begin(), by_min_.end(), by_start)) {
            std::stable_sort(by_min_.begin(), by_min_.end(), by_start);
        }
        starts_.resize(by_min_.size() + 1);
        for (std::size_t k = 0; k < by_min_.size(); ++k) {
            starts_[k] = key(by_min_[k]);
        }
        // Every point but +inf is below it: skipping stops there once every window started.
        starts_.back() = std::numeric_limits<double>::infinity();
        replace();
    }

    // An efficient segment replaces the points of the segments before it: every window
    // starts over.
    void replace() {
        sums_.assign(windows_.size(), WindowSum{});
        closed_.assign(windows_.size(), false);
        active_.clear();
        next_ = 0;
        open_ = windows_.size();
        stopped_ = open_ == 0;
    }

    void reserve(std::size_t /*n*/) {}

    // The leading points below every open window change nothing: their intensities need not
    // be computed. Only while no window is under way, since those can take lower points.
    [[nodiscard]] std::size_t passed_over(const double* xs, std::size_t k) const {
        return active_.empty() ? skip_below(xs, 0, k, starts_[next_]) : 0;
    }

    // Takes the next k points; false once every window has ended (the rest of the segment
    // need not be computed; later segments are still read, and a replacing one starts over).
    [[nodiscard]] bool take(const double* xs, const double* ys, std::size_t k) {
        std::size_t j = 0;
        while (j < k && !stopped_) {
            if (active_.empty()) {
                // Below every window not started (and no window under way): nothing to do.
                j = skip_below(xs, j, k, starts_[next_]);
                if (j == k) {
                    break;
                }
            }
            feed(xs[j], ys[j]);
            ++j;
        }
        return !stopped_;
    }

    // Decoders that build a whole array append to this vector and call flush().
    [[nodiscard]] std::vector<Point>& whole() {
        buffer_.clear();
        return buffer_;
    }
    [[nodiscard]] bool flush() {
        for (const Point& p : buffer_) {
            if (stopped_) {
                break;
            }
            if (active_.empty() && p.x < starts_[next_]) {
                continue;
            }
            feed(p.x, p.intensity);
        }
        return !stopped_;
    }

    [[nodiscard]] bool stopped() const { return stopped_; }
    [[nodiscard]] const std::vector<WindowSum>& sums() const { return sums_; }

  private:
    // The first index from `j` whose x is not below `low` (a NaN x is not).
    static std::size_t skip_below(const double* xs, std::size_t j, std::size_t k, double low) {
        while (j < k && xs[j] < low) {
            ++j;
        }
        return j;
    }

    void close(std::size_t w) {
        closed_[w] = true;
        if (--open_ == 0) {
            stopped_ = true;
        }
    }

    // One point for one started window: the scan's rules.
    // Returns false when the window ended.
    bool apply(std::size_t w, double x, double intensity) {
        const Bounds& b = windows_[w];
        if (x < b.min) {
            return true;
        }
        if (x > b.max) {
            close(w);
            return false;
        }
        sums_[w].add(x, intensity);
        return true;
    }

    void feed(double x, double intensity) {
        if (std::isnan(x)) {
            // Below and above no window: every open window takes it.
            for (std::size_t w = 0; w < windows_.size(); ++w) {
                if (!closed_[w]) {
                    sums_[w].add(x, intensity);
                }
            }
            return;
        }
        // A window starts at the first point not below it; the windows are in the order of
        // their lower bounds, so those that start now come next. A window not started has
        // seen only points below it, as the scan would have passed them over.
        while (next_ < by_min_.size() && starts_[next_] <= x) {
            active_.push_back(by_min_[next_]);
            ++next_;
        }
        for (std::size_t a = 0; a < active_.size();) {
            if (apply(active_[a], x, intensity)) {
                ++a;
            } else {
                active_[a] = active_.back();
                active_.pop_back();
            }
        }
    }

    std::vector<Bounds> windows_;
    std::vector<std::size_t> by_min_;  // window indices by lower bound
    std::vector<double> starts_;       // their lower bounds (NaN: -inf), then +inf
    std::vector<WindowSum> sums_;
    std::vector<bool> closed_;
    std::vector<std::size_t> active_;  // started, not ended
    std::size_t next_ = 0;             // the first window of by_min_ not started
    std::size_t open_ = 0;
    bool stopped_ = false;
    std::vector<Point> buffer_;
};

// Sums the spectrum block at the cursor into the sink's windows: every segment is read and the
// end marker confirmed (so a damaged block fails as its decoding would), while the points of a
// segment are computed only until every window has ended.
void sum_windows(format::TaggedReader& reader, WindowSumSink& sink);

}  // namespace vesk::blocks
