// Spectrum blocks: the points of one mass spectrum, in segments of nine encodings.
#pragma once

#include <vector>

#include "blocks/sink.hpp"
#include "format/enums.hpp"
#include "format/points.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

// Decodes the block at the cursor (BEGIN_OF_SPECTRUM ... END_OF_SPECTRUM). Point-array
// segments extend the result; an efficient segment (52, 53, 54, 56) replaces what earlier
// segments gave.
[[nodiscard]] std::vector<Point> read_spectrum(format::TaggedReader& reader);
// The same into a buffer the caller reuses from spectrum to spectrum; `out` is cleared first.
void read_spectrum(format::TaggedReader& reader, std::vector<Point>& out);

// Decodes one segment whose encoding symbol has just been read into a sink (sink.hpp),
// opening and closing its decompressed block. Efficient segments call the sink's replace()
// first. Returns false when the sink stopped the decoding. Throws "Unable to read current
// spectrum" for a symbol of no spectrum encoding.
template <PointSink Sink>
bool read_spectrum_segment(format::TaggedReader& reader, format::VeskSymbol symbol, Sink& sink);

}  // namespace vesk::blocks
