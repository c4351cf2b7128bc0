#include "analysis/qual_chromatograms.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "blocks/spectrum.hpp"

namespace vesk::analysis {

namespace {

// One step of the scan of a window: the first of the largest intensities keeps the base.
struct XicAccumulator {
    double base_peak = -DBL_MAX;
    double base_mz = 0.0;
    double sum = 0.0;

    void add(const Point& p) {
        if (base_peak < p.intensity) {
            base_peak = p.intensity;
            base_mz = p.x;
        }
        sum += p.intensity;
    }
    [[nodiscard]] Point value() const { return Point{base_mz, sum}; }
};

SpectrumBasedPoint point_of(const records::SpectrumDescription& d, double intensity,
                            double base_x) {
    return SpectrumBasedPoint{static_cast<std::int32_t>(d.index), *d.retention_time, intensity,
                              base_x};
}

// The smallest window holding every request's window, or nothing when a request takes every
// retention time. A window with a NaN bound holds nothing and widens nothing.
std::optional<Window> prefilter_window(std::span<const XicRequest> requests) {
    Window all{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const XicRequest& r : requests) {
        if (!r.retention_time.has_value()) {
            return std::nullopt;
        }
        const Window& w = *r.retention_time;
        if (std::isnan(w.min) || std::isnan(w.max)) {
            continue;
        }
        all.min = std::min(all.min, w.min);
        all.max = std::max(all.max, w.max);
    }
    return all;
}

}  // namespace

bool has_class(std::span<const std::int32_t> spectrum_class,
               std::span<const std::uint8_t> class_matches, std::size_t spectrum) {
    if (class_matches.empty() && spectrum_class.empty()) {
        return true;
    }
    if (spectrum >= spectrum_class.size()) {
        return false;
    }
    const std::int32_t c = spectrum_class[spectrum];
    return c >= 0 && static_cast<std::size_t>(c) < class_matches.size() && class_matches[c] != 0;
}

Point xic_scan(std::span<const Point> points, Window mz) {
    XicAccumulator acc;
    for (const Point& p : points) {
        if (p.x < mz.min) {
            continue;
        }
        if (p.x > mz.max) {
            break;
        }
        acc.add(p);
    }
    return acc.value();
}

bool ascending_x(std::span<const Point> points) {
    if (points.empty()) {
        return true;
    }
    if (std::isnan(points[0].x)) {
        return false;
    }
    for (std::size_t k = 1; k < points.size(); ++k) {
        // False for a NaN on either side as well.
        if (!(points[k - 1].x <= points[k].x)) {
            return false;
        }
    }
    return true;
}

Point xic_ascending(std::span<const Point> points, Window mz) {
    // The scan passes over the points below the window and stops at the first above it; on
    // ascending x those are a prefix and a suffix, found with the scan's own comparisons (so a
    // NaN bound behaves as in the scan: it neither skips nor stops).
    const auto first = std::partition_point(points.begin(), points.end(),
                                            [&](const Point& p) { return p.x < mz.min; });
    const auto last =
        std::partition_point(first, points.end(), [&](const Point& p) { return !(p.x > mz.max); });
    XicAccumulator acc;
    for (auto it = first; it != last; ++it) {
        acc.add(*it);
    }
    return acc.value();
}

std::vector<SpectrumBasedPoint> stored_trace(std::span<const structure::SpectrumIndexEntry> spectra,
                                             std::span<const std::int32_t> spectrum_class,
                                             std::span<const std::uint8_t> class_matches,
                                             std::optional<Window> retention_time_range,
                                             StoredTrace which) {
    std::vector<SpectrumBasedPoint> res;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const records::SpectrumDescription& d = *spectra[i].spectrum_description;
        if (!d.retention_time.has_value() || !has_class(spectrum_class, class_matches, i) ||
            (retention_time_range && !retention_time_range->contains(*d.retention_time))) {
            continue;
        }
        const std::optional<double>& intensity =
            which == StoredTrace::TotalIon ? d.current_total_ion : d.base_peak_intensity;
        res.push_back(point_of(d, intensity.value_or(0.0), d.base_peak_mz.value_or(0.0)));
    }
    return res;
}

std::vector<std::vector<SpectrumBasedPoint>> multiple_xic(
    io::Reader& reader, std::span<const structure::SpectrumIndexEntry> spectra,
    std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests) {
    std::vector<std::vector<SpectrumBasedPoint>> res(requests.size());
    const std::optional<Window> prefilter = prefilter_window(requests);
    std::vector<Point> points;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const records::SpectrumDescription& d = *spectra[i].spectrum_description;
        if (!d.retention_time.has_value()) {
            continue;
        }
        const double rt = *d.retention_time;
        const bool wanted = std::any_of(requests.begin(), requests.end(), [&](const XicRequest& r) {
            return has_class(spectrum_class, r.class_matches, i);
        });
        if (!wanted || (prefilter && !prefilter->contains(rt))) {
            continue;
        }
        reader.set_buffer(spectra[i].position);
        blocks::read_spectrum(reader, points);
        std::optional<bool> ascending;  // looked at once, when a request first needs it
        for (std::size_t j = 0; j < requests.size(); ++j) {
            const XicRequest& r = requests[j];
            if (!has_class(spectrum_class, r.class_matches, i) ||
                (r.retention_time && !r.retention_time->contains(rt))) {
                continue;
            }
            if (!ascending.has_value()) {
                ascending = ascending_x(points);
            }
            const Point v = *ascending ? xic_ascending(points, r.mz) : xic_scan(points, r.mz);
            res[j].push_back(point_of(d, v.intensity, v.x));
        }
    }
    return res;
}

std::int64_t find_nearest_spectrum(std::span<const structure::SpectrumIndexEntry> spectra,
                                   std::span<const std::int32_t> spectrum_class,
                                   std::span<const std::uint8_t> class_matches,
                                   double retention_time) {
    double min_diff = DBL_MAX;
    std::int64_t target = -1;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const std::optional<double>& rt = spectra[i].spectrum_description->retention_time;
        if (!rt.has_value() || !has_class(spectrum_class, class_matches, i)) {
            continue;
        }
        const double diff = std::fabs(*rt - retention_time);
        if (diff < min_diff) {
            min_diff = diff;
            target = static_cast<std::int64_t>(i);
        }
    }
    return target;
}

}  // namespace vesk::analysis
