// Spectrum blocks: the points of one mass spectrum, in segments of nine encodings.
#pragma once

#include <vector>

#include "format/enums.hpp"
#include "format/points.hpp"
#include "io/reader.hpp"

namespace vesk::blocks {

// Decodes the block at the cursor (BEGIN_OF_SPECTRUM ... END_OF_SPECTRUM). Point-array
// segments extend the result; an efficient segment (52, 53, 54, 56) replaces what earlier
// segments gave.
[[nodiscard]] std::vector<Point> read_spectrum(io::Reader& reader);

// Decodes one segment whose encoding symbol has just been read, opening and closing its
// decompressed block. Point-array segments append to `points`; efficient segments clear it
// first. Throws "Unable to read current spectrum" for a symbol of no spectrum encoding.
void read_spectrum_segment(io::Reader& reader, format::VeskSymbol symbol,
                           std::vector<Point>& points);

}  // namespace vesk::blocks
