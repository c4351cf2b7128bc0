// DAD spectrum blocks: intensities only, paired with the function's wavelength array.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

// Decodes one DAD segment (its encoding symbol and compressed body) and appends its
// intensities to `out`. Returns true when they are integers as stored (efficient option 0),
// false for floats.
bool read_dad_intensities(format::TaggedReader& reader, std::vector<double>& out);

// Reads BEGIN_OF_SPECTRUM, the segment count and every segment, concatenating the
// intensities; stops before END_OF_SPECTRUM.
void read_dad_block_intensities(format::TaggedReader& reader, std::vector<double>& intensities);
// The same, every segment read and checked alike, but only the intensities of indices [lo, hi)
// (lo <= hi) of the concatenation are decoded, into `out` (replaced) from index 0 on, 0.0 for
// those beyond the last one.
void read_dad_block_intensities(format::TaggedReader& reader, std::size_t lo, std::size_t hi,
                                std::vector<double>& out);

// One point per wavelength: the intensity of the same index, or 0 beyond the last one.
[[nodiscard]] std::vector<Point> read_dad_spectrum(format::TaggedReader& reader,
                                                   std::span<const double> wavelengths);
// The same into a buffer the caller reuses from spectrum to spectrum; `out` is replaced.
void read_dad_spectrum(format::TaggedReader& reader, std::span<const double> wavelengths,
                       std::vector<Point>& out);

}  // namespace vesk::blocks
