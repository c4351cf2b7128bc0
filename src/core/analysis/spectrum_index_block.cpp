#include "analysis/spectrum_index_block.hpp"

#include <algorithm>
#include <string>

#include "errors.hpp"
#include "format/enums.hpp"
#include "io/block_start.hpp"
#include "io/saturating.hpp"

namespace vesk::analysis {

namespace {

using format::VeskSymbol;

// Value i of a position array, as an absolute position. The arrays are indexed by the stored
// count, which nothing ties to their length.
std::int64_t absolute_at(const std::vector<std::int64_t>& offsets, std::size_t i,
                         std::int64_t origin, const char* array_name) {
    if (i >= offsets.size()) {
        throw FormatError(std::string(array_name) +
                          " position array is shorter than the spectrum count. Value = " +
                          std::to_string(offsets.size()));
    }
    return io::add_sat(offsets[i], origin);
}

}  // namespace

SpectrumIndexBlock read_spectrum_index_block(io::Reader& reader, std::int64_t position) {
    io::move_to_block(reader, position, "Spectrum index block");
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM_INDEX_BLOCK);
    const std::int64_t origin = reader.absolute_position();
    const std::uint32_t count = reader.read_uint32();
    SpectrumIndexBlock block;
    block.has_profile = reader.read_bool();
    const std::vector<std::int64_t> positions = reader.read_int64_array();
    std::vector<std::int64_t> profile_positions;
    if (block.has_profile) {
        profile_positions = reader.read_int64_array();
    }
    reader.set_decompressed_buffer();
    // The count is the file's word; the array it indexes is data actually read, so only the
    // array's length may size an allocation.
    block.entries.reserve(std::min<std::size_t>(count, positions.size()));
    for (std::size_t i = 0; i < count; ++i) {
        const std::int64_t absolute = absolute_at(positions, i, origin, "Spectrum");
        block.entries.push_back(
            structure::read_spectrum_index_entry(reader, absolute, static_cast<std::int64_t>(i)));
    }
    if (block.has_profile) {
        for (std::size_t i = 0; i < block.entries.size(); ++i) {
            block.entries[i].profile_position =
                absolute_at(profile_positions, i, origin, "Profile");
        }
    }
    reader.reset_decompressed_buffer();
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM_INDEX_BLOCK);
    return block;
}

}  // namespace vesk::analysis
