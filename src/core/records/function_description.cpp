/*
 * Reads one function record: a begin symbol, a bool, the qualitative or quantitative body that
 * bool selects, and an end symbol. Both bodies take their fields through read_properties, which
 * passes property ids to read_field, and then do the work that needs those fields complete.
 */
#include "records/function_description.hpp"

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

namespace {

using format::VeskSymbol;

// Python list indexing: negative indices count from the end; anything else out of range is an
// IndexError.
std::size_t list_index(std::int64_t k, std::size_t length) {
    const auto n = static_cast<std::int64_t>(length);
    // With length 4, -1 gives 3 and -4 gives 0, while 4 and -5 throw.
    if (k < -n || k >= n) {
        throw IndexError(IndexKind::kListItem);
    }
    return static_cast<std::size_t>(k < 0 ? n + k : k);
}

}  // namespace

void QualDescription::read(format::TaggedReader& reader) {
    read_properties(reader, [&](std::int64_t id) { return read_field(*this, reader, id); });
    if (unique_acquisition_core_condition_list && unique_acquisition_condition_list) {
        const auto& cores = *unique_acquisition_core_condition_list;
        for (const auto& condition : *unique_acquisition_condition_list) {
            const std::size_t k =
                list_index(condition->internal_acquisition_core_condition_index, cores.size());
            condition->internal_acquisition_core_condition = cores[k];
            // Holds the resolved index: a stored -1 with 3 cores becomes 2.
            condition->linked_core_index = k;
        }
    }
}

void QuanDescription::read(format::TaggedReader& reader) {
    const FormatVersion version = reader_version(reader);
    // This bool precedes the properties, so it must be consumed before read_properties starts.
    if (version.major == 3 && version.minor <= 5) {
        (void)reader.read_bool();
    }
    read_properties(reader, [&](std::int64_t id) { return read_field(*this, reader, id); });
    // Runs after the properties because id 55 fills the same supplemental_properties; an absent
    // flag adds no entry.
    if (is_quan_transition) {
        supplemental_properties.set("IsQuanTransition", *is_quan_transition ? "True" : "False");
    }
}

void FunctionDescription::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_FUNCTION_DESCRIPTION);
    is_qual = reader.read_bool();
    if (*is_qual) {
        qual_description = std::make_shared<QualDescription>();
        qual_description->read(reader);
    } else {
        quan_description = std::make_shared<QuanDescription>();
        quan_description->read(reader);
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_FUNCTION_DESCRIPTION);
}

}  // namespace vesk::records
