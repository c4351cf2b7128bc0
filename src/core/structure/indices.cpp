/*
 * Reads index entries at the cursor: an offset and a description for a measurement, a description
 * alone for a function.
 */
#include "structure/indices.hpp"

namespace vesk::structure {

void MeasurementIndex::read(format::TaggedReader& reader) {
    position = reader.read_int64();
    measurement_description->read(reader);
}

FunctionIndex read_function_index(format::TaggedReader& reader, std::int64_t position) {
    FunctionIndex entry;
    entry.position = position;
    entry.function_description->read(reader);
    return entry;
}

}  // namespace vesk::structure
