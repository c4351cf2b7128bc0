/*
 * Decodes one spectrum's description from the tagged stream: a begin marker, properties selected
 * by id in whatever order they come, a fixed tail with the total ion and base peak values, and an
 * end marker. The property loop stops at the first byte that is not a tiny uint, and the tail is
 * read from there.
 */
#include "records/spectrum_description.hpp"

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

void SpectrumDescription::read(io::Reader& reader) {
    using format::VeskSymbol;
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM_DESCRIPTION);
    // A case must consume exactly the value of its id, because the next id is read right behind
    // it. A field whose id does not occur keeps the value it had before.
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                cone_voltage = reader.read_double();
                return true;
            case 2:
                precursor_index = reader.read_int32();
                return true;
            case 3:
                ms_level = reader.read_uint16();
                return true;
            case 4:
                retention_time = reader.read_double();
                return true;
            case 5:
                collision_energy = reader.read_double();
                return true;
            case 6:
                precursor_value = reader.read_double();
                return true;
            case 7:
                product_indices = reader.read_int32_array();
                return true;
            case 8:
                polarity = read_enum(reader, format::kPolarityTypes);
                return true;
            case 9:
                spectrum_type = read_enum(reader, format::kSpectrumTypes);
                return true;
            case 10:
                precursor_range = read_range(reader);
                return true;
            case 11:
                mass_range = read_range(reader);
                return true;
            case 12:
                is_profile_spectrum_measured = reader.read_bool();
                return true;
            case 13:
                acquisition_condition_index = reader.read_int32();
                return true;
            case 55:
                supplemental_properties.add_from_string(reader.read_string());
                return true;
            default:
                return false;
        }
    });
    // This bool has no id in front of it and must be present even when no totals follow.
    has_total_ion_base_peak = reader.read_bool();
    if (has_total_ion_base_peak) {
        const FormatVersion version = reader_version(reader);
        // The three totals are doubles from format 3.3 on and singles before: 3.2 fails both
        // tests, 3.3 and 4.0 pass one each. The version is asked for only here, so a reader
        // without one throws only when totals are present.
        const bool wide = version.major > 3 || (version.major == 3 && version.minor > 2);
        current_total_ion = wide ? reader.read_double() : reader.read_single();
        base_peak_mz = wide ? reader.read_double() : reader.read_single();
        base_peak_intensity = wide ? reader.read_double() : reader.read_single();
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM_DESCRIPTION);
}

}  // namespace vesk::records
