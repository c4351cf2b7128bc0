/*
 * Reads one spectrum description through a cursor: after the begin marker come the tagged
 * properties, then a flag and, when it is true, three trailer values whose width depends on the
 * format version.
 */
#include "records/internal_spectrum_description.hpp"

#include "format/enums.hpp"
#include "records/record_cursor.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

void InternalSpectrumDescription::read(format::TaggedReader& reader) {
    RecordCursor in(reader);
    read(in);
    // Values decoded straight from the block move only the cursor, so without this the reader
    // would stay behind the record.
    in.finish();
}

void InternalSpectrumDescription::read(RecordCursor& in) {
    using format::VeskSymbol;
    in.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM_DESCRIPTION);
    read_properties(in, [&](std::int64_t id) { return read_field(*this, in, id); });
    has_total_ion_base_peak = in.read_bool();
    if (has_total_ion_base_peak) {
        if (!in.reader().major_version() || !in.reader().minor_version()) {
            in.finish();  // the version check fails: with the reader where it failed
        }
        const FormatVersion version = reader_version(in.reader());
        // Version 3.2 gives false; 3.3 and 4.0 give true.
        const bool wide = version.major > 3 || (version.major == 3 && version.minor > 2);
        current_total_ion = wide ? in.read_double() : in.read_single();
        base_peak_mz = wide ? in.read_double() : in.read_single();
        base_peak_intensity = wide ? in.read_double() : in.read_single();
    }
    in.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM_DESCRIPTION);
}

}  // namespace vesk::records
