/*
 * Reads one measurement's metadata between its markers, sending each property to its member by id
 * through the field list.
 */
#include "records/measurement_description.hpp"

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

void MeasurementDescription::read(format::TaggedReader& reader) {
    using format::VeskSymbol;
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_MEASUREMENT_DESCRIPTION);
    // The hash has no property id, so it must be read before the property loop.
    hash = reader.read_string();
    read_properties(reader, [&](std::int64_t id) { return read_field(*this, reader, id); });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_MEASUREMENT_DESCRIPTION);
}

}  // namespace vesk::records
