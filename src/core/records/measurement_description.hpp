// The sample metadata of one measurement, read from its entry of the measurement index block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format/tagged_values.hpp"
#include "records/record_fields.hpp"
#include "records/supplemental_properties.hpp"

namespace vesk::records {

struct MeasurementDescription {
    std::optional<std::string> hash;
    std::optional<std::string> sample_name;
    std::optional<std::string> sample_id;
    std::optional<std::string> acquisition_method_file_name;
    std::optional<double> dilution_factor;
    std::optional<double> injection_volume;
    std::optional<std::string> original_file_path;
    std::optional<std::string> instrument_product_name;
    std::optional<std::string> measurement_user_name;
    std::optional<std::string> plate_code;
    std::optional<std::string> well_code;
    std::optional<std::uint64_t> measurement_date_time_ticks;
    std::optional<std::int64_t> instrument_manufacturer;
    std::optional<std::string> source_file_definition;
    SupplementalProperties supplemental_properties;

    // Reads one record at the cursor (its begin marker) and leaves the cursor after its end
    // marker. Fields read before a failure keep their values. A date-time whose tick count has
    // no calendar date fails where it is read, as its conversion would.
    void read(format::TaggedReader& reader);
};

template <>
inline constexpr auto fields_of<MeasurementDescription> = [] {
    using R = MeasurementDescription;
    namespace s = stored;
    return std::tuple{
        Unstored<&R::hash>{"hash"},  // the leading value
        Field<1, &R::sample_name, s::String>{"sample_name"},
        Field<2, &R::sample_id, s::String>{"sample_id"},
        Field<3, &R::acquisition_method_file_name, s::String>{"acquisition_method_file_name"},
        Field<4, &R::dilution_factor, s::Double>{"dilution_factor"},
        Field<5, &R::injection_volume, s::Double>{"injection_volume"},
        Field<6, &R::original_file_path, s::String>{"original_file_path"},
        Field<7, &R::instrument_product_name, s::String>{"instrument_product_name"},
        Field<8, &R::measurement_user_name, s::String>{"measurement_user_name"},
        Field<9, &R::plate_code, s::String>{"plate_code"},
        Field<10, &R::well_code, s::String>{"well_code"},
        Field<11, &R::measurement_date_time_ticks, s::DateTimeTicks>{"measurement_date_time"},
        Field<12, &R::instrument_manufacturer, s::Enum<format::kInstrumentManufacturers>>{
            "instrument_manufacturer"},
        Field<13, &R::source_file_definition, s::String>{"source_file_definition"},
        Field<55, &R::supplemental_properties, s::Supplemental>{"supplemental_properties"},
    };
}();

}  // namespace vesk::records
