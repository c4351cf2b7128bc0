/*
 * Reads the block of converter settings between its two markers. A default that depends on the
 * format version is set first, then the properties found in the block overwrite the defaults. The
 * reader must have been given the version beforehand.
 */
#include "structure/vesk_internal_conversion_options.hpp"

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::structure {

void VeskInternalConversionOptions::read(format::TaggedReader& reader) {
    using format::VeskSymbol;
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_CONVERSION_OPTION);
    const records::FormatVersion version = records::reader_version(reader);
    // Set before the properties so that a stored id 11 still wins. Without that id, 3.5 ends with
    // true and 3.6 keeps the value the field had.
    if (version.major == 3 && version.minor <= 5) {
        use_specified_chromatogram_intensity_precision = true;
    }
    records::read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                desired_analysis_type_id = reader.read_tiny_uint();
                return true;
            case 2:
                // Ids 2 and 3 carry no value, their presence alone turns the setting on. Returning
                // false for them would make the property loop skip an object that belongs to what
                // follows.
                keep_only_ms1 = true;
                return true;
            case 3:
                keep_profile_spectra = true;
                return true;
            case 4:
                desired_quan_analysis_type_id = reader.read_mini_uint();
                return true;
            case 5:
                keep_last_ms_function_in_mse = reader.read_bool();
                return true;
            case 6:
                mz_accuracy_power = reader.read_tiny_uint();
                return true;
            case 7:
                rt_accuracy_power = reader.read_tiny_uint();
                return true;
            case 8:
                ms_intensity_accuracy_power = reader.read_tiny_uint();
                return true;
            case 9:
                dad_intensity_accuracy_power = reader.read_tiny_uint();
                return true;
            case 10:
                analog_intensity_accuracy_power = reader.read_tiny_uint();
                return true;
            case 11:
                use_specified_chromatogram_intensity_precision = reader.read_bool();
                return true;
            default:
                return false;
        }
    });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_CONVERSION_OPTION);
}

}  // namespace vesk::structure
