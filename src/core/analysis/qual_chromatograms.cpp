#include "analysis/qual_chromatograms.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "blocks/window_sums.hpp"
#include "io/block_start.hpp"

namespace vesk::analysis {

namespace {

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
    blocks::WindowSum acc;
    for (const Point& p : points) {
        if (p.x < mz.min) {
            continue;
        }
        if (p.x > mz.max) {
            break;
        }
        acc.add(p.x, p.intensity);
    }
    return Point{acc.base_x, acc.sum};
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
    // The requests by lower m/z bound, so that the windows of a spectrum come in the order the
    // sink starts them.
    std::vector<std::size_t> order(requests.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
        order[j] = j;
    }
    const auto start_key = [&](std::size_t j) {
        const double min = requests[j].mz.min;
        return std::isnan(min) ? -std::numeric_limits<double>::infinity() : min;
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return start_key(a) < start_key(b); });
    blocks::WindowSumSink sink;
    std::vector<blocks::WindowSumSink::Bounds> windows;
    std::vector<std::size_t> serving;  // the request of each window
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const records::SpectrumDescription& d = *spectra[i].spectrum_description;
        if (!d.retention_time.has_value()) {
            continue;
        }
        const double rt = *d.retention_time;
        if (prefilter && !prefilter->contains(rt)) {
            continue;
        }
        // A spectrum that some request's condition selects is decoded, also when no request's
        // own retention-time window holds it.
        bool wanted = false;
        windows.clear();
        serving.clear();
        for (const std::size_t j : order) {
            const XicRequest& r = requests[j];
            if (!has_class(spectrum_class, r.class_matches, i)) {
                continue;
            }
            wanted = true;
            if (!r.retention_time || r.retention_time->contains(rt)) {
                windows.push_back({r.mz.min, r.mz.max});
                serving.push_back(j);
            }
        }
        if (!wanted) {
            continue;
        }
        // Read whole even when no window is left for it, so a damaged spectrum fails the call
        // as its decoding does.
        io::move_to_block(reader, spectra[i].position, "Spectrum");
        sink.start(windows);
        blocks::sum_windows(reader, sink);
        const std::vector<blocks::WindowSum>& sums = sink.sums();
        for (std::size_t k = 0; k < serving.size(); ++k) {
            res[serving[k]].push_back(point_of(d, sums[k].sum, sums[k].base_x));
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
