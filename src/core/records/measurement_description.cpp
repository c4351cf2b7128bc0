#include "records/measurement_description.hpp"

#include "format/datetime.hpp"
#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

void MeasurementDescription::read(format::TaggedReader& reader) {
    using format::VeskSymbol;
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_MEASUREMENT_DESCRIPTION);
    hash = reader.read_string();
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                sample_name = reader.read_string();
                return true;
            case 2:
                sample_id = reader.read_string();
                return true;
            case 3:
                acquisition_method_file_name = reader.read_string();
                return true;
            case 4:
                dilution_factor = reader.read_double();
                return true;
            case 5:
                injection_volume = reader.read_double();
                return true;
            case 6:
                original_file_path = reader.read_string();
                return true;
            case 7:
                instrument_product_name = reader.read_string();
                return true;
            case 8:
                measurement_user_name = reader.read_string();
                return true;
            case 9:
                plate_code = reader.read_string();
                return true;
            case 10:
                well_code = reader.read_string();
                return true;
            case 11: {
                const std::uint64_t ticks = reader.read_datetime_ticks();
                (void)format::datetime_from_ticks(ticks);
                measurement_date_time_ticks = ticks;
                return true;
            }
            case 12:
                instrument_manufacturer = read_enum(reader, format::kInstrumentManufacturers);
                return true;
            case 13:
                source_file_definition = reader.read_string();
                return true;
            case 55:
                supplemental_properties.add_from_string(reader.read_string());
                return true;
            default:
                return false;
        }
    });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_MEASUREMENT_DESCRIPTION);
}

}  // namespace vesk::records
