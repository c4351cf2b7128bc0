// The two chromatograms of a DAD analysis over a wavelength window: the trapezoid mean of each
// spectrum across the window (with the wavelength of its largest value) and the max plot (the
// mean intensity around the largest point of the window).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"
#include "structure/indices.hpp"

namespace vesk::analysis {

// ---- the value of one decoded spectrum, as a point {base x, intensity}

// The mean of the spectrum over [min, max] and the x of its largest value there. The points are
// taken in stored order as rising x; the cases, in the order they are tested: no point, or the
// window wholly below the first x or above the last: {-1.0, 0.0}; two or more points and the
// window meeting only the first point (max == first x) or else only the last (min == last x):
// that point's intensity, and its x unless the intensity is not above the largest finite double
// negated (-1.0 then); otherwise the walk over the segments, interpolating linearly at window
// ends inside a segment, summing trapezoids and dividing by the covered length. Throws
// ZeroDivisionError where a divisor (an x step or a covered length) is zero.
[[nodiscard]] Point dad_mean_point(std::span<const Point> spectrum, Window window);

// The max-plot value of the points gathered over the widened window: the first point of largest
// intensity with min <= x <= max is the peak (the search ends at the first point above max);
// the intensity is the mean of the points from the peak's x minus `tolerance` to the peak's x
// plus `tolerance` (passing over those below, ending at the first above), 0.0 when none lies
// there. No peak: {-1.0, 0.0}.
[[nodiscard]] Point max_plot_point(std::span<const Point> gathered, Window window,
                                   double tolerance);

// One point for each spectrum with a retention time, in index order; spectra without one are not
// decoded. Each spectrum is decoded with the DAD decoder over `wavelengths` when given, else
// with the plain spectrum decoder. The walk follows the mean-over-window rules case by case (a
// window outside the spectrum gives 0.0 at -1.0, a window meeting one end point takes that
// point, otherwise the trapezoid integral over the covered part divided by its length). A
// division by a zero x step or a zero length throws ZeroDivisionError, as float division does.
[[nodiscard]] std::vector<SpectrumBasedChromatogramPoint> dad_chromatogram(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::optional<std::span<const double>> wavelengths, Window window);

// One point for each spectrum with a retention time, in index order. The points of each spectrum
// are gathered over the window widened by `tolerance` on both sides (the reader's multiple-range
// gathering with its early stop, minimum intensity the largest finite double negated); the peak
// is the first point of largest intensity inside [min, max]; the intensity is the mean of the
// gathered points within the tolerance of the peak's x, the base x the peak's x. No peak: 0.0 at
// -1.0.
[[nodiscard]] std::vector<SpectrumBasedChromatogramPoint> dad_max_plot(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::optional<std::span<const double>> wavelengths, Window window, double tolerance);

}  // namespace vesk::analysis
