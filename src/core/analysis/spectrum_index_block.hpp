// The spectrum index block of a qualitative or DAD function: the absolute position of every
// spectrum (and of its profile spectrum) and every spectrum's description record, read in one
// pass when the analysis is created.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "format/tagged_values.hpp"
#include "records/internal_spectrum_description.hpp"
#include "structure/indices.hpp"

namespace vesk::analysis {

struct SpectrumIndexBlock {
    // Entry i describes spectrum i (its description's index is i). Profile positions are set
    // only when the block stores them; otherwise every entry keeps 0 (no profile spectrum).
    std::vector<structure::SpectrumIndex> entries;
    bool has_profile = false;
};

// Moves the reader to `position` and reads the block there: BEGIN_OF_SPECTRUM_INDEX_BLOCK, the
// count, the profile flag, the position arrays (offsets from the byte after the begin marker),
// the compressed descriptions and END_OF_SPECTRUM_INDEX_BLOCK. Errors are the reader's and the
// records' own, in reading order. A position array holding fewer values than the count is
// refused with FormatError when the first missing value is needed (after the descriptions
// before it were read): "Spectrum position array is shorter than the spectrum count. Value = "
// or "Profile position array is shorter than the spectrum count. Value = " followed by the
// array's length. Values beyond the count are ignored. An offset so large that adding the
// origin leaves int64 saturates: the position lies outside any file either way.
// `on_description`, when given, sees each description as soon as it is read, in index order.
[[nodiscard]] SpectrumIndexBlock read_spectrum_index_block(
    format::TaggedReader& reader, std::int64_t position,
    const std::function<void(const records::InternalSpectrumDescription&)>& on_description = {});

}  // namespace vesk::analysis
