// The plain values the decoders and chromatogram algorithms produce. The bindings turn whole
// vectors of them into Python point lists in one pass.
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
struct SpectrumBasedPoint {
    std::int32_t spectrum_index;
    double retention_time;
    double intensity;
    double base_x;
};

}  // namespace vesk
