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

SpectrumIndex read_spectrum_index(format::TaggedReader& reader, std::int64_t position,
                                  std::int64_t index) {
    SpectrumIndex entry;
    entry.position = position;
    entry.spectrum_description->index = index;
    entry.spectrum_description->read(reader);
    return entry;
}

}  // namespace vesk::structure
