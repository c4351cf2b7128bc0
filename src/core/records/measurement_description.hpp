// The sample metadata of one measurement, read from its entry of the measurement index block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "format/tagged_values.hpp"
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

}  // namespace vesk::records
