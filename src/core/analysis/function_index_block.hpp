// The function index block of a measurement: one function description record per function
// with the absolute position of its data, and the filing of each function into one of the four
// kinds of analysis.
#pragma once

#include <cstdint>
#include <vector>

#include "format/tagged_values.hpp"
#include "records/function_description.hpp"
#include "structure/indices.hpp"

namespace vesk::analysis {

enum class FunctionKind : std::uint8_t { Qual, Dad, Quan, Analog };

// A qualitative description with detector type MS is Qual, with any other type Dad; a
// quantitative description with detector type MS is Quan, with any other type Analog.
[[nodiscard]] FunctionKind kind_of(const records::FunctionDescription& description);

struct FunctionIndexBlock {
    // In block order; entry i holds offset i plus the origin as its position.
    std::vector<structure::FunctionIndex> functions;
};

// Moves the reader to `position` and reads the block there: BEGIN_OF_FUNCTION_INDEX_BLOCK, the
// uint16-or-32 count, the int64 offset array, the compressed function descriptions and
// END_OF_FUNCTION_INDEX_BLOCK. An offset array holding fewer values than the count is refused
// with FormatError("Function offset array is shorter than the function count. Value = " + its
// length) when the first missing value is needed. A position outside the file is refused with
// FormatError("Function index block position is outside the file. Value = " + position).
[[nodiscard]] FunctionIndexBlock read_function_index_block(format::TaggedReader& reader,
                                                           std::int64_t position);

}  // namespace vesk::analysis
