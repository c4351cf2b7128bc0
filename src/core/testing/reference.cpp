/*
 * Computes by direct walks and single divisions the results that faster code is compared with.
 * Each function stands alone and keeps no state between calls.
 */
#include "testing/reference.hpp"

#include <cfloat>
#include <cmath>

#include "analysis/qual_chromatograms.hpp"
#include "blocks/window_sums.hpp"
#include "format/scaling.hpp"

namespace vesk::testing {

Point xic_scan(std::span<const Point> points, Window mz) {
    blocks::WindowSum acc;
    for (const Point& p : points) {
        if (p.x < mz.min) {
            continue;
        }
        // Stopping here relies on points in ascending x. Both bounds belong to the window: for 100
        // to 200, the points 100 and 200 are summed, 99.9 is passed over and 200.1 ends the scan.
        if (p.x > mz.max) {
            break;
        }
        acc.add(p.x, p.intensity);
    }
    return Point{acc.base_x, acc.sum};
}

std::int64_t find_nearest_spectrum(std::span<const structure::SpectrumIndex> spectra,
                                   std::span<const std::int32_t> spectrum_class,
                                   std::span<const std::uint8_t> class_matches,
                                   double retention_time) {
    double min_diff = DBL_MAX;
    std::int64_t target = -1;
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const std::optional<double>& rt = spectra[i].spectrum_description->retention_time;
        if (!rt.has_value() || !analysis::has_class(spectrum_class, class_matches, i)) {
            continue;
        }
        const double diff = std::fabs(*rt - retention_time);
        // For a target of 5.0 and times 4.0 and 6.0, both distances are 1.0 and the first stays.
        if (diff < min_diff) {
            min_diff = diff;
            target = static_cast<std::int64_t>(i);
        }
    }
    return target;
}

analysis::ConditionGroups group_conditions(const records::QualDescription& description,
                                           const std::vector<structure::SpectrumIndex>& spectra) {
    analysis::ConditionGrouping grouping(description);
    for (const structure::SpectrumIndex& entry : spectra) {
        grouping.add(*entry.spectrum_description);
    }
    return grouping.finish();
}

double scale_down(std::int64_t x, std::int64_t p) {
    // `p` is tested before it indexes the table of powers. Within the limit `x` converts exactly,
    // so the division is the only rounding: 12345 with `p` 3 gives 12.345. A larger `x` could be
    // rounded twice.
    if (format::scales_fast(p) && x >= -format::kExactDoubleLimit &&
        x <= format::kExactDoubleLimit) {
        return static_cast<double>(x) / format::kPowersOfTen[p];
    }
    return format::scale_down_slow(x, p);
}

double scale_down_wide(format::Int128 x, std::int64_t p) {
    // The range test must precede the cast, which would lose the upper bits of a value beyond 64
    // bits.
    if (x >= -format::kExactDoubleLimit && x <= format::kExactDoubleLimit) {
        return scale_down(static_cast<std::int64_t>(x), p);
    }
    return format::scale_down_slow(x, p);
}

}  // namespace vesk::testing
