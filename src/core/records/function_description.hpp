// The description of one function of a measurement: a qualitative one (spectra, with their DAD
// wavelengths and stored acquisition conditions) or a quantitative one (one chromatogram).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/tagged_values.hpp"
#include "records/internal_acquisition_condition.hpp"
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

struct FunctionDescription {
    std::optional<bool> is_qual;
    // Exactly one is set once the record is read; the other never exists.
    std::shared_ptr<QualDescription> qual_description;
    std::shared_ptr<QuanDescription> quan_description;

    void read(format::TaggedReader& reader);
};

}  // namespace vesk::records
