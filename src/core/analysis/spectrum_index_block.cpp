#include "analysis/spectrum_index_block.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "errors.hpp"
#include "format/enums.hpp"
#include "io/block_start.hpp"
#include "io/saturating.hpp"
#include "records/record_cursor.hpp"

namespace vesk::analysis {

namespace {

using format::VeskSymbol;

[[noreturn]] void throw_short_array(const char* array_name, std::size_t length) {
    throw FormatError(
        std::string(array_name) +
        " position array is shorter than the spectrum count. Value = " + std::to_string(length));
}

// Value i of a position array, as an absolute position. The arrays are indexed by the stored
// count, which nothing ties to their length.
std::int64_t absolute_at(const std::vector<std::int64_t>& offsets, std::size_t i,
                         std::int64_t origin, const char* array_name) {
    if (i >= offsets.size()) {
        throw_short_array(array_name, offsets.size());
    }
    return io::add_sat(offsets[i], origin);
}

}  // namespace

SpectrumIndexBlock read_spectrum_index_block(
    format::TaggedReader& reader, std::int64_t position,
    const std::function<void(const records::InternalSpectrumDescription&)>& on_description) {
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
    // array's length may size an allocation. A missing position ends the loop before its
    // description is placed, so the descriptions never outgrow what is allocated here.
    const std::size_t room = std::min<std::size_t>(count, positions.size());
    block.entries.reserve(room);
    // All descriptions in one allocation, each entry's pointer sharing its ownership: one
    // allocation per description was a good part of reading the block. (A description kept
    // by the caller keeps the block's descriptions alive with it.) Each is made just before
    // it is read, while its memory is at hand.
    const auto descriptions = std::make_shared<std::vector<records::InternalSpectrumDescription>>();
    descriptions->reserve(room);
    records::RecordCursor in(reader);
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t absolute = absolute_at(positions, i, origin, "Spectrum");
            records::InternalSpectrumDescription& description = descriptions->emplace_back();
            description.index = static_cast<std::int64_t>(i);
            description.read(in);
            if (on_description) {
                on_description(description);
            }
            block.entries.push_back(
                {absolute, std::shared_ptr<records::InternalSpectrumDescription>(descriptions,
                                                                                 &description)});
        }
    } catch (...) {
        in.finish();  // a failure finds the reader where the reading stopped
        throw;
    }
    in.finish();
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
