// The description of one function of a measurement: a qualitative one (spectra, with their DAD
// wavelengths and stored acquisition conditions) or a quantitative one (one chromatogram).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/enums.hpp"
#include "format/tagged_values.hpp"
#include "records/internal_acquisition_condition.hpp"
#include "records/record_fields.hpp"
#include "records/supplemental_properties.hpp"

namespace vesk::records {

struct QualDescription {
    std::optional<std::vector<double>> wavelength_arr;
    std::int64_t detector_type = 0;  // DetectorTypes value; NA by default
    std::optional<std::vector<std::shared_ptr<InternalAcquisitionCoreCondition>>>
        unique_acquisition_core_condition_list;
    std::optional<std::vector<std::shared_ptr<InternalAcquisitionCondition>>>
        unique_acquisition_condition_list;
    SupplementalProperties supplemental_properties;

    // The properties at the cursor (no markers of its own), then the link of every condition
    // to its core condition when both lists were stored.
    void read(format::TaggedReader& reader);
};

template <>
inline constexpr auto fields_of<QualDescription> = [] {
    using R = QualDescription;
    namespace s = stored;
    return std::tuple{
        Field<1, &R::wavelength_arr, s::SingleArray>{"wavelength_arr"},
        Field<2, &R::detector_type, s::Enum<format::kDetectorTypes>>{"detector_type"},
        Field<3, &R::unique_acquisition_core_condition_list,
              s::RecordList<InternalAcquisitionCoreCondition>>{
            "unique_acquisition_core_condition_list"},
        Field<4, &R::unique_acquisition_condition_list,
              s::RecordList<InternalAcquisitionCondition>>{"unique_acquisition_condition_list"},
        Field<55, &R::supplemental_properties, s::Supplemental>{"supplemental_properties"},
    };
}();

struct QuanDescription {
    std::optional<bool> is_quan_transition;
    std::optional<double> collision_energy;
    std::optional<std::string> compound_name;
    std::optional<double> q1;
    std::optional<double> q3;
    std::optional<double> estimated_retention_time;
    std::optional<double> extract_value;
    std::optional<double> extract_tolerance;
    std::int64_t quan_analysis_type = 0;  // QuanAnalysisTypes value; NA by default
    std::int64_t compound_type = 0;       // CompoundTypes value; UNKNOWN by default
    std::int64_t detector_type = 0;       // DetectorTypes value; NA by default
    std::int64_t polarity_type = 0;       // PolarityTypes value; NA by default
    std::optional<double> concentration;
    SupplementalProperties supplemental_properties;

    // Files of format 3.0 to 3.5 carry one more bool in front, read and dropped.
    void read(format::TaggedReader& reader);
};

// The transition flag (id 13) comes first in the class.
template <>
inline constexpr auto fields_of<QuanDescription> = [] {
    using R = QuanDescription;
    namespace s = stored;
    return std::tuple{
        Field<13, &R::is_quan_transition, s::Bool>{"is_quan_transition"},
        Field<1, &R::collision_energy, s::Double>{"collision_energy"},
        Field<2, &R::compound_name, s::String>{"compound_name"},
        Field<3, &R::q1, s::Double>{"q1"},
        Field<4, &R::q3, s::Double>{"q3"},
        Field<5, &R::estimated_retention_time, s::Double>{"estimated_retention_time"},
        Field<6, &R::extract_value, s::Double>{"extract_value"},
        Field<7, &R::extract_tolerance, s::Double>{"extract_tolerance"},
        Field<8, &R::quan_analysis_type, s::Enum<format::kQuanAnalysisTypes>>{"quan_analysis_type"},
        Field<9, &R::compound_type, s::Enum<format::kCompoundTypes>>{"compound_type"},
        Field<10, &R::detector_type, s::Enum<format::kDetectorTypes>>{"detector_type"},
        Field<11, &R::polarity_type, s::Enum<format::kPolarityTypes>>{"polarity_type"},
        Field<12, &R::concentration, s::Double>{"concentration"},
        Field<55, &R::supplemental_properties, s::Supplemental>{"supplemental_properties"},
    };
}();

struct FunctionDescription {
    std::optional<bool> is_qual;
    // Exactly one is set once the record is read; the other never exists.
    std::shared_ptr<QualDescription> qual_description;
    std::shared_ptr<QuanDescription> quan_description;

    void read(format::TaggedReader& reader);
};

}  // namespace vesk::records
