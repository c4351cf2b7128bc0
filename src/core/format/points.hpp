// The plain values the decoders and chromatogram algorithms produce, and the windows they are
// asked for. The bindings turn whole vectors of points into Python point lists in one pass.
#pragma once

#include <cstdint>

namespace vesk {

// A spectrum point (x is m/z or wavelength) or a stored chromatogram point (x is the
// retention time).
struct Point {
    double x;
    double intensity;
};

// A chromatogram point computed from one spectrum.
struct SpectrumBasedChromatogramPoint {
    std::int32_t spectrum_index;
    double retention_time;
    double intensity;
    double base_x;
};

// An inclusive window [min, max] of doubles, as ValueRange.contains_value tests it: every
// (min, max) pair the core is asked for (m/z, retention-time and wavelength windows, the ranges
// of a gathering) is one of these.
struct Window {
    double min = 0.0;
    double max = 0.0;
    [[nodiscard]] bool contains(double value) const { return min <= value && value <= max; }
};

}  // namespace vesk
