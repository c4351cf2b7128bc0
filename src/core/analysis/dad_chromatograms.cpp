#include "analysis/dad_chromatograms.hpp"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <utility>

#include "blocks/dad.hpp"
#include "blocks/gathering.hpp"
#include "blocks/spectrum.hpp"
#include "errors.hpp"
#include "io/block_start.hpp"
#include "records/range_value.hpp"

namespace vesk::analysis {

namespace {

// Float division as Python does it: a zero divisor of either sign raises instead of giving an
// infinity or a NaN.
double divide(double a, double b) {
    if (b == 0.0) {
        throw ZeroDivisionError();
    }
    return a / b;
}

// One point for each spectrum with a retention time, in index order: the reader is moved to the
// spectrum and `value()` decodes it and computes its {base x, intensity}. Spectra without a
// retention time are never read.
template <typename Value>
std::vector<SpectrumBasedChromatogramPoint> per_timed_spectrum(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra, Value value) {
    std::vector<SpectrumBasedChromatogramPoint> res;
    // Room for every spectrum: counting those with a retention time first would be one more
    // walk over all the descriptions, each in memory of its own.
    res.reserve(spectra.size());
    for (const structure::SpectrumIndex& entry : spectra) {
        const records::InternalSpectrumDescription& d = *entry.spectrum_description;
        if (!d.retention_time.has_value()) {
            continue;
        }
        io::move_to_block(reader, entry.position, "Spectrum");
        const Point v = value();
        res.push_back(SpectrumBasedChromatogramPoint{static_cast<std::int32_t>(d.index),
                                                     *d.retention_time, v.intensity, v.x});
    }
    return res;
}

// A spectrum as the mean over a window reads it: its point list (DAD spectra of a function
// with wavelengths: FromLo below).
struct PointList {
    std::span<const Point> points;
    [[nodiscard]] std::size_t size() const { return points.size(); }
    [[nodiscard]] double x(std::size_t j) const { return points[j].x; }
    [[nodiscard]] double y(std::size_t j) const { return points[j].intensity; }
};

// The sum and the base over segments of the window, as MeanWalk::inside takes them.
struct InsideRun {
    double ave;
    double base;
    double base_x;
};

// Segments [0, count) of the points {xs[j], ys[j]}, out of line so that its values stay in
// registers for the whole loop. The loop keeps only the largest intensity (without a branch:
// in noise, whether a point is the largest so far is a coin toss); its x is that of the first
// point that carries it, found afterwards.
[[gnu::noinline]] InsideRun inside_run(const double* xs, const double* ys, std::size_t count,
                                       InsideRun run) {
    const double before = run.base;
    for (std::size_t j = 0; j < count; ++j) {
        run.base = ys[j] > run.base ? ys[j] : run.base;
        run.ave = run.ave + (ys[j] + ys[j + 1]) / 2 * (xs[j + 1] - xs[j]);
    }
    if (run.base > before) {
        std::size_t j = 0;
        while (!(ys[j] == run.base)) {
            ++j;
        }
        run.base_x = xs[j];
    }
    return run;
}

// The walk over the segments of a spectrum that the window overlaps in more than one point.
// Which case applies at a segment depends on the x values alone (case_at); the intensities
// only enter the sums and the base (apply).
template <typename Points>
class MeanWalk {
  public:
    enum class Case : std::uint8_t { kLast, kBefore, kStartWhole, kStartPartial, kEnd, kInside };

    MeanWalk(const Points& s, Window window) : s_(s), min_(window.min), max_(window.max) {}

    Point run() {
        for (std::size_t j = 0; j < s_.size(); ++j) {
            if (!apply(case_at(j), j)) {
                break;
            }
        }
        return result();
    }

    // The case of segment j (of point j when it is the last), tested in this order.
    [[nodiscard]] Case case_at(std::size_t j) const {
        if (j == s_.size() - 1) {
            return Case::kLast;
        }
        if (x(j + 1) < min_) {
            return Case::kBefore;  // the segment lies wholly before the window
        }
        if (x(j) < min_ && min_ <= x(j + 1)) {
            return max_ <= x(j + 1) ? Case::kStartWhole : Case::kStartPartial;
        }
        if (x(j) < max_ && max_ <= x(j + 1)) {
            return Case::kEnd;
        }
        return Case::kInside;
    }

    // Takes segment j in case c; false when that ends the walk.
    bool apply(Case c, std::size_t j) {
        switch (c) {
            case Case::kLast:
                last_point(j);
                return false;
            case Case::kBefore:
                return true;
            case Case::kStartWhole:
                window_starts_and_ends_in(j);
                return false;
            case Case::kStartPartial:
                window_starts_in(j);
                return true;
            case Case::kEnd:
                take_base(j);
                window_ends_in(j);
                return false;
            case Case::kInside:
                inside(j);
                return true;
        }
        return false;
    }

    // A segment whose first point lies inside the window, and the window goes on past it.
    void inside(std::size_t j) {
        take_base(j);
        ave_ = ave_ + (y(j) + y(j + 1)) / 2 * (x(j + 1) - x(j));
    }

    // inside(j) for j in [first, last), in one loop that keeps its sums in registers (a loop
    // on the members would store them at every segment: they could be taken to change the
    // points) and picks the base without a branch (in noise, whether a point is the largest so
    // far is a coin toss).
    void inside(std::size_t first, std::size_t last) {
        const InsideRun run = inside_run(s_.x_from(first), s_.y_from(first), last - first,
                                         InsideRun{ave_, base_intensity_, base_x_});
        ave_ = run.ave;
        base_intensity_ = run.base;
        base_x_ = run.base_x;
    }

    [[nodiscard]] Point result() const { return Point{base_x_, ave_}; }

  private:
    // x and intensity of point j.
    [[nodiscard]] double x(std::size_t j) const { return s_.x(j); }
    [[nodiscard]] double y(std::size_t j) const { return s_.y(j); }
    // The straight line of segment j at w, evaluated in this order.
    [[nodiscard]] double interp(std::size_t j, double w) const {
        return y(j) + divide(y(j + 1) - y(j), x(j + 1) - x(j)) * (w - x(j));
    }

    void take_base(std::size_t j) {
        if (y(j) > base_intensity_) {
            base_intensity_ = y(j);
            base_x_ = x(j);
        }
    }

    void last_point(std::size_t j) {
        if (start_in_middle_) {
            ave_ = divide(ave_, x(j) - min_);
        } else if (j == 0) {
            ave_ = y(0);
        } else {
            ave_ = divide(ave_, x(j) - x(0));
        }
        take_base(j);
    }

    // Segment j holds the whole window.
    void window_starts_and_ends_in(std::size_t j) {
        if (min_ == max_) {
            ave_ = interp(j, max_);
            base_x_ = min_;
        } else {
            const double intensity1 = interp(j, min_);
            const double intensity2 = interp(j, max_);
            ave_ = (intensity1 + intensity2) / 2;
            if (intensity1 == intensity2) {
                base_x_ = (max_ + min_) * 0.5;
            } else {
                base_x_ = intensity1 < intensity2 ? max_ : min_;
            }
        }
    }

    // Segment j holds the window's start, and the window goes on past it.
    void window_starts_in(std::size_t j) {
        const double intensity = interp(j, min_);
        ave_ = ave_ + (intensity + y(j + 1)) / 2 * (x(j + 1) - min_);
        base_x_ = min_;
        base_intensity_ = intensity;
        start_in_middle_ = true;
    }

    void window_ends_in(std::size_t j) {
        const double intensity = interp(j, max_);
        ave_ = ave_ + (intensity + y(j)) / 2 * (max_ - x(j));
        // A window that begins before the first point is averaged only over the part with data:
        // with min 190, first x 200 and max 215 the divisor is 15, not 25.
        ave_ = start_in_middle_ ? divide(ave_, max_ - min_) : divide(ave_, max_ - x(0));
        if (intensity > base_intensity_) {
            base_intensity_ = intensity;
            base_x_ = max_;
        }
    }

    const Points& s_;
    double min_;
    double max_;
    double ave_ = 0.0;
    double base_x_ = -1.0;
    double base_intensity_ = -DBL_MAX;
    bool start_in_middle_ = false;
};

// The window outside the spectrum, or meeting it in one end point only: tested in this order
// before any walk. Nothing in the first case; the end point's index in the second.
enum class Overlap : std::uint8_t { kNone, kEndPoint, kWalk };

template <typename Points>
Overlap overlap_of(const Points& s, Window window, std::size_t& end) {
    const std::size_t n = s.size();
    if (n == 0 || window.max < s.x(0) || window.min > s.x(n - 1)) {
        return Overlap::kNone;
    }
    if (n >= 2 && (window.max == s.x(0) || window.min == s.x(n - 1))) {
        end = window.max == s.x(0) ? 0 : n - 1;
        return Overlap::kEndPoint;
    }
    return Overlap::kWalk;
}

// The point for the window's overlap with the spectrum; walk() gives it when the window
// overlaps the spectrum in more than one point.
template <typename Points, typename Walk>
Point point_of(Overlap overlap, const Points& s, std::size_t end, Walk&& walk) {
    switch (overlap) {
        case Overlap::kNone:
            return Point{-1.0, 0.0};
        case Overlap::kEndPoint:
            return Point{s.y(end) > -DBL_MAX ? s.x(end) : -1.0, s.y(end)};
        case Overlap::kWalk:
            break;
    }
    return std::forward<Walk>(walk)();
}

template <typename Points>
Point mean_point(const Points& s, Window window) {
    std::size_t end = 0;
    const Overlap overlap = overlap_of(s, window, end);
    return point_of(overlap, s, end, [&] { return MeanWalk<Points>(s, window).run(); });
}

// The wavelengths with the intensities of indices [lo, ...) of one spectrum.
struct FromLo {
    std::span<const double> xs;
    const double* ys;  // ys[j - lo] is the intensity of point j
    std::size_t lo;
    [[nodiscard]] std::size_t size() const { return xs.size(); }
    [[nodiscard]] double x(std::size_t j) const { return xs[j]; }
    [[nodiscard]] double y(std::size_t j) const { return ys[j - lo]; }
    // The x and intensity arrays from point j on.
    [[nodiscard]] const double* x_from(std::size_t j) const { return xs.data() + j; }
    [[nodiscard]] const double* y_from(std::size_t j) const { return ys + (j - lo); }
};

// The mean over a window of spectra that share one x array (a DAD function's wavelengths):
// the cases of the walk are found once, from the x values, and each spectrum runs the same
// course with its own intensities, reading only those the course reads. Every operation on the
// values, and every division that can fail, is the one mean_point makes, in the same order.
class PlannedMean {
  public:
    PlannedMean(std::span<const double> xs, Window window) : xs_(xs), window_(window) {
        overlap_ = overlap_of(FromLo{xs, nullptr, 0}, window, end_);
        if (overlap_ == Overlap::kEndPoint) {
            lo_ = end_;
            hi_ = end_ + 1;
        } else if (overlap_ == Overlap::kWalk) {
            plan();
        }
    }

    // The intensities the course reads are those of indices [lo(), hi()).
    [[nodiscard]] std::size_t lo() const { return lo_; }
    [[nodiscard]] std::size_t hi() const { return hi_; }

    // The point of a spectrum whose intensities [lo(), hi()) are ys[0, hi() - lo()).
    [[nodiscard]] Point operator()(const double* ys) const {
        const FromLo s{xs_, ys, lo_};
        return point_of(overlap_, s, end_, [&] {
            MeanWalk<FromLo> walk(s, window_);
            for (const Step& step : steps_) {
                if (step.c == Case::kInside) {
                    walk.inside(step.first, step.last);
                } else {
                    (void)walk.apply(step.c, step.first);
                }
            }
            return walk.result();
        });
    }

  private:
    using Case = MeanWalk<FromLo>::Case;
    // Segments [first, last) in case c: a run of inside segments, or one segment of another
    // case (last = first + 1). Segments before the window change nothing and are left out.
    struct Step {
        Case c;
        std::size_t first;
        std::size_t last;
    };

    void plan() {
        const FromLo s{xs_, nullptr, 0};
        const MeanWalk<FromLo> walk(s, window_);
        lo_ = xs_.size();
        for (std::size_t j = 0; j < xs_.size(); ++j) {
            const Case c = walk.case_at(j);
            if (c == Case::kBefore) {
                continue;
            }
            if (c == Case::kInside && !steps_.empty() && steps_.back().c == Case::kInside &&
                steps_.back().last == j) {
                steps_.back().last = j + 1;
            } else {
                steps_.push_back(Step{c, j, j + 1});
            }
            // Every case reads the intensities of its segment's two points, the last point's
            // case that point's alone.
            lo_ = std::min(lo_, j);
            hi_ = std::max(hi_, c == Case::kLast ? j + 1 : j + 2);
            if (c == Case::kLast || c == Case::kStartWhole || c == Case::kEnd) {
                break;
            }
        }
        if (hi_ == 0) {
            lo_ = 0;
        }
    }

    std::span<const double> xs_;
    Window window_;
    Overlap overlap_ = Overlap::kNone;
    std::size_t end_ = 0;
    std::size_t lo_ = 0;
    std::size_t hi_ = 0;
    std::vector<Step> steps_;
};

}  // namespace

Point dad_mean_point(std::span<const Point> spectrum, Window window) {
    return mean_point(PointList{spectrum}, window);
}

Point max_plot_point(std::span<const Point> gathered, Window window, double tolerance) {
    // The largest intensity first, without a branch (in noise, whether a point is the largest so
    // far is a coin toss), then the first point in the window that carries it.
    double base_peak = -DBL_MAX;
    std::size_t end = 0;
    for (; end < gathered.size(); ++end) {
        const Point& p = gathered[end];
        if (p.x < window.min) {
            continue;
        }
        if (p.x > window.max) {
            break;
        }
        base_peak = p.intensity > base_peak ? p.intensity : base_peak;
    }
    double base_x = -DBL_MAX;
    if (base_peak > -DBL_MAX) {
        std::size_t k = 0;
        while (gathered[k].x < window.min || !(gathered[k].intensity == base_peak)) {
            ++k;
        }
        base_x = gathered[k].x;
    }
    if (base_x == -DBL_MAX) {
        return Point{-1.0, 0.0};
    }
    double sum = 0.0;
    std::int64_t count = 0;
    for (const Point& peak : gathered) {
        if (peak.x < base_x - tolerance) {
            continue;
        }
        if (peak.x > tolerance + base_x) {
            break;
        }
        sum = sum + peak.intensity;
        count = count + 1;
    }
    return Point{base_x, count > 0 ? sum / static_cast<double>(count) : 0.0};
}

// What the max plot's gathering over the widened window files of spectra that share one x
// array, found once from the x values: the gathering passes over the points below the window,
// files every other point in order, and stops at the first point above it, which ends the
// spectrum's reading; only the intensities decide which points it leaves out (those below the
// minimum intensity, -DBL_MAX: minus infinity alone).
class PlannedGather {
  public:
    PlannedGather(std::span<const double> xs, Window widened) : xs_(xs) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (widened.min > xs[i]) {
                continue;
            }
            if (widened.max < xs[i]) {
                stops_ = true;
                break;
            }
            filed_.push_back(i);
        }
        if (!filed_.empty()) {
            lo_ = filed_.front();
            hi_ = filed_.back() + 1;
        }
    }

    // The intensities of the points filed are among those of indices [lo(), hi()).
    [[nodiscard]] std::size_t lo() const { return lo_; }
    [[nodiscard]] std::size_t hi() const { return hi_; }
    // Whether a point above the window ends the reading before the end of the spectrum.
    [[nodiscard]] bool stops() const { return stops_; }

    // The points filed for a spectrum whose intensities [lo(), hi()) are ys[0, hi() - lo()).
    void gather(const double* ys, std::vector<Point>& out) const {
        out.resize(filed_.size());
        std::size_t kept = 0;
        for (const std::size_t i : filed_) {
            const double y = ys[i - lo_];
            out[kept] = Point{xs_[i], y};
            kept += !(-DBL_MAX > y) ? 1 : 0;
        }
        out.resize(kept);
    }

  private:
    std::span<const double> xs_;
    std::vector<std::size_t> filed_;
    std::size_t lo_ = 0;
    std::size_t hi_ = 0;
    bool stops_ = false;
};

std::vector<SpectrumBasedChromatogramPoint> dad_chromatogram(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::optional<std::span<const double>> wavelengths, Window window) {
    std::vector<Point> points;
    if (wavelengths) {
        // The DAD decoder's points, without making them: the wavelengths with the intensities
        // of the same index, 0 beyond the last one; only those that the mean reads decoded.
        const PlannedMean mean(*wavelengths, window);
        std::vector<double> intensities;
        return per_timed_spectrum(reader, spectra, [&] {
            blocks::read_dad_block_intensities(reader, mean.lo(), mean.hi(), intensities);
            reader.confirm_vesk_symbol(format::VeskSymbol::END_OF_SPECTRUM);
            return mean(intensities.data());
        });
    }
    return per_timed_spectrum(reader, spectra, [&] {
        blocks::read_spectrum(reader, points);
        return dad_mean_point(points, window);
    });
}

std::vector<SpectrumBasedChromatogramPoint> dad_max_plot(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::optional<std::span<const double>> wavelengths, Window window, double tolerance) {
    // Normalised as ValueRange normalises its two values: a negative tolerance of more than
    // half the window swaps them.
    const records::RangeValue widened =
        records::RangeValue::from_bounds(window.min - tolerance, window.max + tolerance);
    std::vector<Point> gathered;
    if (wavelengths) {
        // The gathering of the DAD decoder's points over the wavelengths, planned once: only the
        // intensities of the points it files are decoded.
        const PlannedGather gather(*wavelengths, Window{widened.min(), widened.max()});
        std::vector<double> intensities;
        return per_timed_spectrum(reader, spectra, [&] {
            blocks::read_dad_block_intensities(reader, gather.lo(), gather.hi(), intensities);
            if (!gather.stops()) {
                reader.confirm_vesk_symbol(format::VeskSymbol::END_OF_SPECTRUM);
            }
            gather.gather(intensities.data(), gathered);
            return max_plot_point(gathered, window, tolerance);
        });
    }
    blocks::RangeGatherer gatherer(
        {blocks::RangeTarget{Window{widened.min(), widened.max()}, -DBL_MAX}});
    return per_timed_spectrum(reader, spectra, [&] {
        gatherer.restart();
        blocks::gather_spectrum(reader, gatherer);
        gathered.clear();
        for (const blocks::CollectedPoint& c : gatherer.collected()) {
            gathered.push_back(c.point);
        }
        return max_plot_point(gathered, window, tolerance);
    });
}

}  // namespace vesk::analysis
