/*
 * Fills index entries from the description record at the cursor. The measurement entry takes its
 * position from the stream, just ahead of the record, while function and spectrum entries get
 * theirs from the caller.
 */
#include "structure/index_entries.hpp"

namespace vesk::structure {

void MeasurementIndexEntry::read(format::TaggedReader& reader) {
    position = reader.read_int64();
    measurement_description->read(reader);
}

FunctionIndexEntry read_function_index_entry(format::TaggedReader& reader, std::int64_t position) {
    FunctionIndexEntry entry;
    entry.position = position;
    entry.function_description->read(reader);
    return entry;
}

SpectrumIndexEntry read_spectrum_index_entry(format::TaggedReader& reader, std::int64_t position,
                                             std::int64_t index) {
    SpectrumIndexEntry entry;
    entry.position = position;
    // Set first, so the index is already in place when the description's read runs.
    entry.spectrum_description->index = index;
    entry.spectrum_description->read(reader);
    return entry;
}

}  // namespace vesk::structure
