// Chromatogram blocks: the stored trace of a quantitative or analog function.
#pragma once

#include <cstdint>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

// Decodes the block at the cursor (BEGIN_OF_CHROMATOGRAM ... END_OF_CHROMATOGRAM) into its
// points, x being the retention time, segment after segment in stored order.
[[nodiscard]] std::vector<Point> read_chromatogram(format::TaggedReader& reader);

// Moves the reader to the block at the absolute file `position` and decodes it. A position
// outside the file is refused with FormatError("Chromatogram position is outside the file.
// Value = " + position): the reader would not move there, and decoding at its cursor would
// hand out whatever block the last read left it at.
[[nodiscard]] std::vector<Point> read_chromatogram_at(format::TaggedReader& reader,
                                                      std::int64_t position);

}  // namespace vesk::blocks
