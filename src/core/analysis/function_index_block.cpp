#include "analysis/function_index_block.hpp"

#include <algorithm>
#include <string>

#include "errors.hpp"
#include "format/enums.hpp"
#include "io/block_start.hpp"
#include "io/saturating.hpp"

namespace vesk::analysis {

namespace {

constexpr auto kDetectorMs = static_cast<std::int64_t>(format::DetectorType::MS);

}  // namespace

FunctionKind kind_of(const records::FunctionDescription& description) {
    // A description is read whole or not at all, so the kind it names is always there; an
    // absent one would read as the default detector type NA.
    if (description.is_qual.value_or(false)) {
        const auto& qual = description.qual_description;
        return qual != nullptr && qual->detector_type == kDetectorMs ? FunctionKind::Qual
                                                                     : FunctionKind::Dad;
    }
    const auto& quan = description.quan_description;
    return quan != nullptr && quan->detector_type == kDetectorMs ? FunctionKind::Quan
                                                                 : FunctionKind::Analog;
}

FunctionIndexBlock read_function_index_block(format::TaggedReader& reader, std::int64_t position) {
    using format::VeskSymbol;
    io::move_to_block(reader, position, "Function index block");
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_FUNCTION_INDEX_BLOCK);
    const std::int64_t origin = reader.absolute_position();
    const std::uint32_t count = reader.read_uint16_or_32();
    const std::vector<std::int64_t> offsets = reader.read_int64_array();
    reader.set_decompressed_buffer();
    FunctionIndexBlock block;
    // Sized by the offsets actually read, never by the stored count alone.
    block.functions.reserve(std::min<std::size_t>(count, offsets.size()));
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= offsets.size()) {
            throw FormatError("Function offset array is shorter than the function count. Value = " +
                              std::to_string(offsets.size()));
        }
        block.functions.push_back(
            structure::read_function_index(reader, io::add_sat(offsets[i], origin)));
    }
    reader.reset_decompressed_buffer();
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_FUNCTION_INDEX_BLOCK);
    return block;
}

}  // namespace vesk::analysis
