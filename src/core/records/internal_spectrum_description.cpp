#include "records/internal_spectrum_description.hpp"

#include "format/enums.hpp"
#include "records/record_cursor.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

void InternalSpectrumDescription::read(format::TaggedReader& reader) {
    RecordCursor in(reader);
    read(in);
    in.finish();
}

void InternalSpectrumDescription::read(RecordCursor& in) {
    using format::VeskSymbol;
    static const std::uint64_t kPolarities = tiny_values_of(format::kPolarityTypes);
    static const std::uint64_t kSpectrumTypes = tiny_values_of(format::kSpectrumTypes);
    in.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM_DESCRIPTION);
    read_properties(in, [&](std::int64_t id) {
        switch (id) {
            case 1:
                cone_voltage = in.read_double();
                return true;
            case 2:
                precursor_index = in.read_int32();
                return true;
            case 3:
                ms_level = in.read_uint16();
                return true;
            case 4:
                retention_time = in.read_double();
                return true;
            case 5:
                collision_energy = in.read_double();
                return true;
            case 6:
                precursor_value = in.read_double();
                return true;
            case 7:
                product_indices =
                    in.by_reader([](format::TaggedReader& r) { return r.read_int32_array(); });
                return true;
            case 8:
                polarity = in.read_enum(format::kPolarityTypes, kPolarities);
                return true;
            case 9:
                spectrum_type = in.read_enum(format::kSpectrumTypes, kSpectrumTypes);
                return true;
            case 10:
                precursor_range = in.read_range();
                return true;
            case 11:
                mass_range = in.read_range();
                return true;
            case 12:
                is_profile_spectrum_measured = in.read_bool();
                return true;
            case 13:
                acquisition_condition_index = in.read_int32();
                return true;
            case 55:
                supplemental_properties.add_from_string(
                    in.by_reader([](format::TaggedReader& r) { return r.read_string(); }));
                return true;
            default:
                return false;
        }
    });
    has_total_ion_base_peak = in.read_bool();
    if (has_total_ion_base_peak) {
        if (!in.reader().major_version() || !in.reader().minor_version()) {
            in.finish();  // the version check fails: with the reader where it failed
        }
        const FormatVersion version = reader_version(in.reader());
        const bool wide = version.major > 3 || (version.major == 3 && version.minor > 2);
        current_total_ion = wide ? in.read_double() : in.read_single();
        base_peak_mz = wide ? in.read_double() : in.read_single();
        base_peak_intensity = wide ? in.read_double() : in.read_single();
    }
    in.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM_DESCRIPTION);
}

}  // namespace vesk::records
