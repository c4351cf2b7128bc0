// The efficient spectrum encodings: scaled integer m/z steps (52), quadratic m/z of a running
// index (53), SCIEX time-of-flight bins with zero-point rebuilding (54) and the Agilent time
// grid (56). Each decoder starts on the first byte of its segment's decompressed block, which
// the caller has opened and closes again. It reads every field and array of the segment
// first, then hands its points to the sink (sink.hpp) chunk by chunk.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks/sink.hpp"
#include "format/points.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

template <PointSink Sink>
void read_zstd_efficient_spectrum(format::TaggedReader& reader, Sink& sink);
template <PointSink Sink>
void read_efficient_mz_compressed_spectrum(format::TaggedReader& reader, Sink& sink);
template <PointSink Sink>
void read_efficient_sciex_spectrum(format::TaggedReader& reader, Sink& sink);
template <PointSink Sink>
void read_efficient_agilent_spectrum(format::TaggedReader& reader, Sink& sink);

// The same, appending every point to `out`.
void read_zstd_efficient_spectrum(format::TaggedReader& reader, std::vector<Point>& out);
void read_efficient_mz_compressed_spectrum(format::TaggedReader& reader, std::vector<Point>& out);
void read_efficient_sciex_spectrum(format::TaggedReader& reader, std::vector<Point>& out);
void read_efficient_agilent_spectrum(format::TaggedReader& reader, std::vector<Point>& out);

// (ca * (bin_index * resolution - t0))^2, one double rounding per operation in this order.
[[nodiscard]] inline double sciex_mass(double bin_index, double ca, double t0, double resolution) {
    const double p = bin_index * resolution;
    const double q = p - t0;
    const double num = ca * q;
    return num * num;
}

// a*k*k + b*k + c, evaluated as ((a*k)*k + b*k) + c.
[[nodiscard]] inline double quadratic_mass(double k, double a, double b, double c) {
    const double t1 = a * k;
    const double t2 = t1 * k;
    const double t3 = b * k;
    const double t4 = t2 + t3;
    return t4 + c;
}

// The largest rebuilt profile that a SCIEX segment may declare. The stored count is not
// backed by stored bytes (the zero points are implied), so it is bounded on its own.
inline constexpr std::int64_t kMaxRebuiltPoints = std::int64_t{1} << 24;

}  // namespace vesk::blocks
