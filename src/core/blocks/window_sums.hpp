// Extracted-ion sums over many m/z windows at once, computed while a spectrum is decoded: no
// point list is built, and a point costs work only for the windows that hold it.
//
// For every window the result is exactly that of scanning the spectrum's whole point list in
// stored order: a point below the window (x < min) is passed over, the first point above it
// (x > max) ends the window's scan, every other point is summed, and the base x is the x of
// the first point of the largest intensity (0.0 when none). A NaN x is neither below nor above
// any window, and a window with a NaN bound neither passes over nor ends at any point, as the
// comparisons of the scan make it.
//
// The windows are sorted by lower bound once (SortedWindows), for every spectrum they serve;
// a spectrum is then one sweep: the windows start in that order as the points reach them, each
// is under way until its first point above it, and the sweep ends once every window has ended.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "blocks/sink.hpp"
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

// Windows in the order of their lower bounds, each with the caller's id for it. A NaN lower
// bound passes over no point and a NaN upper bound ends at none, exactly as -inf and +inf do,
// so the bounds are kept in that form and the sweep compares without testing for NaN.
class SortedWindows {
  public:
    SortedWindows() = default;
    // Windows `windows[ids[k]]`, which must come in the order that order_of gives (a
    // subsequence of it serves).
    SortedWindows(std::span<const Window> windows, std::span<const std::uint32_t> ids);

    // The indices of `windows` by lower bound, equal bounds in their given order.
    [[nodiscard]] static std::vector<std::uint32_t> order_of(std::span<const Window> windows);

    [[nodiscard]] std::size_t size() const { return ids_.size(); }
    // Lower bounds, then +inf: every point but +inf and NaN lies below lower(size()).
    [[nodiscard]] const double* lower() const { return lower_.data(); }
    [[nodiscard]] const double* upper() const { return upper_.data(); }
    [[nodiscard]] std::uint32_t id(std::size_t k) const { return ids_[k]; }
    [[nodiscard]] std::span<const std::uint32_t> ids() const { return ids_; }

  private:
    std::vector<double> lower_;
    std::vector<double> upper_;
    std::vector<std::uint32_t> ids_;
};

// The sink (sink.hpp) that sums one spectrum into a SortedWindows' windows. start() and
// the sweep allocate nothing once the sink has served a set of that many windows.
class WindowSumSink {
  public:
    // Starts a spectrum over `windows`, which must outlive it, with every sum empty (drain()
    // empties them after each spectrum).
    void start(const SortedWindows& windows) {
        if (taken_count_ > 0 || everywhere_) {
            empty_sums();  // a spectrum that was not drained
        }
        n_ = windows.size();
        if (sums_.size() < n_) {
            sums_.resize(n_);
            active_.resize(n_);
            taken_.resize(n_);
        }
        lower_ = windows.lower();
        upper_ = windows.upper();
        restart();
    }

    // An efficient segment replaces the points of the segments before it: every window
    // starts over.
    void replace() {
        empty_sums();
        restart();
    }

    void reserve(std::size_t /*n*/) {}

    // The leading points below every window not started change nothing while no window is
    // under way (those can take lower points): their intensities need not be computed.
    [[nodiscard]] std::size_t passed_over(const double* xs, std::size_t k) const {
        return active_count_ == 0 ? skip_below(xs, 0, k, lower_[next_]) : 0;
    }

    // Takes the next k points; false once every window has ended (the rest of the segment
    // need not be computed; later segments are still read, and a replacing one starts over).
    [[nodiscard]] bool take(const double* xs, const double* ys, std::size_t k) {
        return take_each(xs, k, [ys](std::size_t j) { return [y = ys[j]] { return y; }; });
    }

    // Whether the intensities of a segment of n points are better asked for as windows take
    // points (take_lazily) than computed for every point not passed over: when the windows are
    // few for the points, most points that reach the sweep pass windows they lie above.
    [[nodiscard]] bool lazy_for(std::size_t n) const { return n_ * kPointsPerLazyWindow <= n; }
    // take() with ys[j], for point j in rising j, asked for only as a window takes point j.
    template <typename Intensities>
    [[nodiscard]] bool take_lazily(const double* xs, Intensities& ys, std::size_t k) {
        return take_each(xs, k, [&ys](std::size_t j) { return [&ys, j] { return ys[j]; }; });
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
            if (active_count_ == 0 && p.x < lower_[next_]) {
                continue;
            }
            feed(p.x, [y = p.intensity] { return y; });
        }
        return !stopped_;
    }

    [[nodiscard]] bool stopped() const { return stopped_; }

    // Writes {base x, sum} of every window of the spectrum to out[k], k in sorted order, and
    // empties the sums for the next spectrum. Most windows of a large batch take no point of a
    // spectrum: only the sums that took one are read.
    void drain(Point* out) {
        if (everywhere_) {
            for (std::size_t k = 0; k < n_; ++k) {
                out[k] = Point{sums_[k].base_x, sums_[k].sum};
            }
        } else {
            std::fill(out, out + n_, Point{0.0, 0.0});
            for (std::size_t t = 0; t < taken_count_; ++t) {
                const WindowSum& s = sums_[taken_[t]];
                out[taken_[t]] = Point{s.base_x, s.sum};
            }
        }
        empty_sums();
    }

  private:
    void restart() {
        next_ = 0;
        active_count_ = 0;
        stopped_ = n_ == 0;
    }

    void empty_sums() {
        if (everywhere_) {
            std::fill(sums_.begin(), sums_.begin() + static_cast<std::ptrdiff_t>(n_), WindowSum{});
        } else {
            for (std::size_t t = 0; t < taken_count_; ++t) {
                sums_[taken_[t]] = WindowSum{};
            }
        }
        taken_count_ = 0;
        everywhere_ = false;
    }

    static constexpr std::size_t kPointsPerLazyWindow = 8;

    // `intensity_of(j)` gives what feed() takes as the intensity of point j.
    template <typename IntensityOf>
    bool take_each(const double* xs, std::size_t k, IntensityOf&& intensity_of) {
        for (std::size_t j = 0; j < k && !stopped_; ++j) {
            if (active_count_ == 0) {
                j = skip_below(xs, j, k, lower_[next_]);
                if (j == k) {
                    break;
                }
            }
            feed(xs[j], intensity_of(j));
        }
        return !stopped_;
    }

    // The first index from `j` whose x is not below `low` (a NaN x is not).
    static std::size_t skip_below(const double* xs, std::size_t j, std::size_t k, double low) {
        while (j < k && xs[j] < low) {
            ++j;
        }
        return j;
    }

    // Takes one point; intensity() gives its intensity, asked for as windows take the point.
    template <typename Intensity>
    void feed(double x, Intensity&& intensity) {
        if (std::isnan(x)) {
            everywhere_ = true;
            // Below and above no window: every window not ended takes it, started or not.
            for (std::size_t a = 0; a < active_count_; ++a) {
                sums_[active_[a]].add(x, intensity());
            }
            for (std::size_t k = next_; k < n_; ++k) {
                sums_[k].add(x, intensity());
            }
            return;
        }
        // Worked on in locals: stores into the sums could otherwise be taken to change them.
        const double* const lower = lower_;
        const double* const upper = upper_;
        WindowSum* const sums = sums_.data();
        std::uint32_t* const active = active_.data();
        std::size_t count = active_count_;
        std::size_t next = next_;
        // The windows under way: a point above one ends it, a point below one (points out of
        // order) is passed over.
        for (std::size_t a = 0; a < count;) {
            const std::uint32_t w = active[a];
            if (x > upper[w]) {
                active[a] = active[--count];
                continue;
            }
            if (!(x < lower[w])) {
                sums[w].add(x, intensity());
            }
            ++a;
        }
        // A window starts at its first point not below it; the windows come in the order of
        // their lower bounds, so those that start now come next. A window not started has seen
        // only points below it, which its scan passes over. One that this point is already
        // above ends at once.
        while (next < n_ && lower[next] <= x) {
            if (!(x > upper[next])) {
                sums[next].add(x, intensity());
                active[count++] = static_cast<std::uint32_t>(next);
                taken_[taken_count_++] = static_cast<std::uint32_t>(next);
            }
            ++next;
        }
        active_count_ = count;
        next_ = next;
        stopped_ = next == n_ && count == 0;
    }

    const double* lower_ = nullptr;
    const double* upper_ = nullptr;
    std::size_t n_ = 0;
    std::vector<WindowSum> sums_;        // by sorted position
    std::vector<std::uint32_t> active_;  // the windows started and not ended, in any order
    std::size_t active_count_ = 0;
    std::size_t next_ = 0;  // the first window not started
    // The windows whose sums took a point since the spectrum started: those that started with
    // a point in them (only those take later points), or all of them after a NaN x.
    std::vector<std::uint32_t> taken_;
    std::size_t taken_count_ = 0;
    bool everywhere_ = false;
    bool stopped_ = false;
    std::vector<Point> buffer_;
};
static_assert(PointSink<WindowSumSink>);

// Sums the spectrum block at the cursor into the sink's windows: every segment is read and the
// end marker confirmed (so a damaged block fails as its decoding would), while the points of a
// segment are computed only until every window has ended.
void sum_windows(format::TaggedReader& reader, WindowSumSink& sink);

}  // namespace vesk::blocks
