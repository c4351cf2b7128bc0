#include "analysis/dad_chromatograms.hpp"

#include <algorithm>
#include <cfloat>
#include <cstddef>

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
    res.reserve(static_cast<std::size_t>(
        std::count_if(spectra.begin(), spectra.end(), [](const structure::SpectrumIndex& e) {
            return e.spectrum_description->retention_time.has_value();
        })));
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

// A spectrum as the mean over a window reads it: its point list, or (DAD spectra) the
// wavelength array with the intensities paired with it.
struct PointList {
    std::span<const Point> points;
    [[nodiscard]] std::size_t size() const { return points.size(); }
    [[nodiscard]] double x(std::size_t j) const { return points[j].x; }
    [[nodiscard]] double y(std::size_t j) const { return points[j].intensity; }
};

struct Paired {
    std::span<const double> xs;
    const double* ys;  // as many
    [[nodiscard]] std::size_t size() const { return xs.size(); }
    [[nodiscard]] double x(std::size_t j) const { return xs[j]; }
    [[nodiscard]] double y(std::size_t j) const { return ys[j]; }
};

// The walk over the segments of a spectrum that the window overlaps in more than one point.
template <typename Points>
class MeanWalk {
  public:
    MeanWalk(const Points& s, Window window) : s_(s), min_(window.min), max_(window.max) {}

    Point run() {
        const std::size_t n = s_.size();
        for (std::size_t j = 0; j < n; ++j) {
            if (j == n - 1) {
                last_point(j);
                break;
            }
            if (x(j + 1) < min_) {
                continue;  // the segment lies wholly before the window
            }
            if (x(j) < min_ && min_ <= x(j + 1)) {
                if (window_starts_in(j)) {
                    break;
                }
                continue;
            }
            if (y(j) > base_intensity_) {
                base_intensity_ = y(j);
                base_x_ = x(j);
            }
            if (x(j) < max_ && max_ <= x(j + 1)) {
                window_ends_in(j);
                break;
            }
            ave_ = ave_ + (y(j) + y(j + 1)) / 2 * (x(j + 1) - x(j));
        }
        return Point{base_x_, ave_};
    }

  private:
    // x and intensity of point j.
    [[nodiscard]] double x(std::size_t j) const { return s_.x(j); }
    [[nodiscard]] double y(std::size_t j) const { return s_.y(j); }
    // The straight line of segment j at w, evaluated in this order.
    [[nodiscard]] double interp(std::size_t j, double w) const {
        return y(j) + divide(y(j + 1) - y(j), x(j + 1) - x(j)) * (w - x(j));
    }

    void last_point(std::size_t j) {
        if (start_in_middle_) {
            ave_ = divide(ave_, x(j) - min_);
        } else if (j == 0) {
            ave_ = y(0);
        } else {
            ave_ = divide(ave_, x(j) - x(0));
        }
        if (y(j) > base_intensity_) {
            base_intensity_ = y(j);
            base_x_ = x(j);
        }
    }

    // Segment j holds the window's start. True when it holds the whole window, which ends the
    // walk.
    bool window_starts_in(std::size_t j) {
        if (max_ <= x(j + 1)) {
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
            return true;
        }
        const double intensity = interp(j, min_);
        ave_ = ave_ + (intensity + y(j + 1)) / 2 * (x(j + 1) - min_);
        base_x_ = min_;
        base_intensity_ = intensity;
        start_in_middle_ = true;
        return false;
    }

    void window_ends_in(std::size_t j) {
        const double intensity = interp(j, max_);
        ave_ = ave_ + (intensity + y(j)) / 2 * (max_ - x(j));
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

template <typename Points>
Point mean_point(const Points& s, Window window) {
    const std::size_t n = s.size();
    if (n == 0 || window.max < s.x(0) || window.min > s.x(n - 1)) {
        return Point{-1.0, 0.0};
    }
    if (n >= 2 && (window.max == s.x(0) || window.min == s.x(n - 1))) {
        const std::size_t end = window.max == s.x(0) ? 0 : n - 1;
        return Point{s.y(end) > -DBL_MAX ? s.x(end) : -1.0, s.y(end)};
    }
    return MeanWalk<Points>(s, window).run();
}

}  // namespace

Point dad_mean_point(std::span<const Point> spectrum, Window window) {
    return mean_point(PointList{spectrum}, window);
}

Point max_plot_point(std::span<const Point> gathered, Window window, double tolerance) {
    double base_peak = -DBL_MAX;
    double base_x = -DBL_MAX;
    for (const Point& peak : gathered) {
        if (peak.x < window.min) {
            continue;
        }
        if (peak.x > window.max) {
            break;
        }
        if (base_peak < peak.intensity) {
            base_peak = peak.intensity;
            base_x = peak.x;
        }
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

std::vector<SpectrumBasedChromatogramPoint> dad_chromatogram(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::optional<std::span<const double>> wavelengths, Window window) {
    std::vector<Point> points;
    std::vector<double> intensities;
    return per_timed_spectrum(reader, spectra, [&] {
        if (wavelengths) {
            // The DAD decoder's points, without making them: the wavelengths with the
            // intensities of the same index, 0 beyond the last one.
            blocks::read_dad_block_intensities(reader, intensities);
            reader.confirm_vesk_symbol(format::VeskSymbol::END_OF_SPECTRUM);
            intensities.resize(wavelengths->size(), 0.0);
            return mean_point(Paired{*wavelengths, intensities.data()}, window);
        }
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
    blocks::RangeGatherer gatherer(
        {blocks::RangeTarget{Window{widened.min(), widened.max()}, -DBL_MAX}});
    std::vector<Point> gathered;
    return per_timed_spectrum(reader, spectra, [&] {
        gatherer.restart();
        if (wavelengths) {
            blocks::gather_dad_spectrum(reader, *wavelengths, gatherer);
        } else {
            blocks::gather_spectrum(reader, gatherer);
        }
        gathered.clear();
        for (const blocks::CollectedPoint& c : gatherer.collected()) {
            gathered.push_back(c.point);
        }
        return max_plot_point(gathered, window, tolerance);
    });
}

}  // namespace vesk::analysis
