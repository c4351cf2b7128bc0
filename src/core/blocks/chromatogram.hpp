// Chromatogram blocks: the stored trace of a quantitative or analog function.
#pragma once

#include <vector>

#include "format/points.hpp"
#include "io/reader.hpp"

namespace vesk::blocks {

// Decodes the block at the cursor (BEGIN_OF_CHROMATOGRAM ... END_OF_CHROMATOGRAM) into its
// points, x being the retention time, segment after segment in stored order.
[[nodiscard]] std::vector<Point> read_chromatogram(io::Reader& reader);

}  // namespace vesk::blocks
