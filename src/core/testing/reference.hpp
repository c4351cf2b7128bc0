// The plain forms of what the core computes a faster way: a walk over every point or every
// spectrum, the whole grouping in one call, the scaling without a prepared divisor. The unit
// tests and the fuzz targets hold the fast paths against them; nothing in the library calls
// them, and they are built only into those programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "format/int128.hpp"
#include "format/points.hpp"
#include "records/function_description.hpp"
#include "structure/indices.hpp"

namespace vesk::testing {

// The XIC value of one spectrum over one m/z window, as a point {base x, summed intensity}, by
// the scan of its point list as stored: a point below the window is passed over, the first
// point above it ends the scan, every point in between is summed in order; the base x is the x
// of the first point of the largest intensity (0.0 when none is summed). What WindowSumSink
// gives each of its windows.
[[nodiscard]] Point xic_scan(std::span<const Point> points, Window mz);

// The index of the spectrum with a retention time and a matching class (analysis::has_class)
// whose retention time is nearest to `retention_time`, by the walk over every spectrum:
// strictly smaller distances only, from the largest finite double down, so the lowest index
// wins a tie and NaN or infinite targets find nothing; -1 when none counts. What
// analysis::NearestIndex answers without the walk.
[[nodiscard]] std::int64_t find_nearest_spectrum(std::span<const structure::SpectrumIndex> spectra,
                                                 std::span<const std::int32_t> spectrum_class,
                                                 std::span<const std::uint8_t> class_matches,
                                                 double retention_time);

// analysis::ConditionGrouping over every spectrum of `spectra` at once.
[[nodiscard]] analysis::ConditionGroups group_conditions(
    const records::QualDescription& description,
    const std::vector<structure::SpectrumIndex>& spectra);

// x / 10^p correctly rounded, as format::DecimalScale(p) gives it: one double division where
// that is exact (|x| <= 2^53 and p <= 22), format::scale_down_slow otherwise.
[[nodiscard]] double scale_down(std::int64_t x, std::int64_t p);
// The same for a 128-bit x, as DecimalScale::wide gives it.
[[nodiscard]] double scale_down_wide(format::Int128 x, std::int64_t p);

}  // namespace vesk::testing
