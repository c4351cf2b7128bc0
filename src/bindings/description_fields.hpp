// The fields of the measurement and quantitative description records, one getter each. The
// record classes of `_description` expose them under their class-private names; `Measurement`,
// `QuanAnalysis` and `AnalogAnalysis` expose some of them under public names, reading the very
// same cached objects (one supplemental dictionary per record, one date-time).
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cstring>
#include <stdexcept>

#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"
#include "format/enums.hpp"

namespace vesk::bindings {

namespace py = pybind11;

template <typename Handle>
struct FieldGetter {
    const char* field;        // the class-private name, without the class prefix
    const char* public_name;  // the public property of the analysis, or nullptr
    py::object (*get)(Handle&);
    bool per_instance = false;  // no class default: a new object for every record
};

using MeasurementField = FieldGetter<MeasurementDescriptionHandle>;
using QuanField = FieldGetter<QuanDescriptionHandle>;

// In the order in which the classes define them.
inline constexpr std::array<MeasurementField, 15> kMeasurementDescriptionFields{{
    {"hash", "hash", [](MeasurementDescriptionHandle& s) { return to_py(s.core->hash); }},
    {"sample_name", "sample_name",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->sample_name); }},
    {"sample_id", "sample_id",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->sample_id); }},
    {"acquisition_method_file_name", "acquisition_method_file_name",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->acquisition_method_file_name); }},
    {"dilution_factor", "dilution_factor",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->dilution_factor); }},
    {"injection_volume", "injection_volume",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->injection_volume); }},
    {"original_file_path", "original_file_path",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->original_file_path); }},
    {"instrument_product_name", "instrument_product_name",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->instrument_product_name); }},
    {"measurement_user_name", "measurement_user_name",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->measurement_user_name); }},
    {"plate_code", "plate_code",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->plate_code); }},
    {"well_code", "well_code",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->well_code); }},
    {"measurement_date_time", "measurement_date_time",
     [](MeasurementDescriptionHandle& s) { return s.measurement_date_time(); }},
    {"instrument_manufacturer", "instrument_manufacturer",
     [](MeasurementDescriptionHandle& s) {
         return optional_enum_member(format::kInstrumentManufacturers,
                                     s.core->instrument_manufacturer);
     }},
    {"source_file_definition", "source_file_definition",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->source_file_definition); }},
    {"supplemental_properties", "supplemental_properties",
     [](MeasurementDescriptionHandle& s) {
         return s.supplemental.get(s.core->supplemental_properties);
     },
     true},
}};

// The public names are those of QuanAnalysis; the transition flag and the detector type have
// none (the flag shows in the supplemental dictionary, the type decides the filing).
inline constexpr std::array<QuanField, 14> kQuanDescriptionFields{{
    {"is_quan_transition", nullptr,
     [](QuanDescriptionHandle& s) { return to_py(s.core->is_quan_transition); }},
    {"collision_energy", "collision_energy",
     [](QuanDescriptionHandle& s) { return to_py(s.core->collision_energy); }},
    {"compound_name", "compound_name",
     [](QuanDescriptionHandle& s) { return to_py(s.core->compound_name); }},
    {"q1", "q1", [](QuanDescriptionHandle& s) { return to_py(s.core->q1); }},
    {"q3", "q3", [](QuanDescriptionHandle& s) { return to_py(s.core->q3); }},
    {"estimated_retention_time", "estimated_retention_time",
     [](QuanDescriptionHandle& s) { return to_py(s.core->estimated_retention_time); }},
    {"extract_value", "extract_value",
     [](QuanDescriptionHandle& s) { return to_py(s.core->extract_value); }},
    {"extract_tolerance", "extract_tolerance",
     [](QuanDescriptionHandle& s) { return to_py(s.core->extract_tolerance); }},
    {"quan_analysis_type", "quan_analysis_type",
     [](QuanDescriptionHandle& s) {
         return enum_member(format::kQuanAnalysisTypes, s.core->quan_analysis_type);
     }},
    {"compound_type", "compound_type",
     [](QuanDescriptionHandle& s) {
         return enum_member(format::kCompoundTypes, s.core->compound_type);
     }},
    {"detector_type", nullptr,
     [](QuanDescriptionHandle& s) {
         return enum_member(format::kDetectorTypes, s.core->detector_type);
     }},
    {"polarity_type", "polarity",
     [](QuanDescriptionHandle& s) {
         return enum_member(format::kPolarityTypes, s.core->polarity_type);
     }},
    {"concentration", "concentration",
     [](QuanDescriptionHandle& s) { return to_py(s.core->concentration); }},
    {"supplemental_properties", "supplemental_properties",
     [](QuanDescriptionHandle& s) { return s.supplemental.get(s.core->supplemental_properties); },
     true},
}};

// The getter of one field by its class-private name.
template <typename Handle, std::size_t N>
auto field_getter(const std::array<FieldGetter<Handle>, N>& fields, const char* field) {
    for (const auto& f : fields) {
        if (std::strcmp(f.field, field) == 0) {
            return f.get;
        }
    }
    throw std::logic_error("no such description field");
}

}  // namespace vesk::bindings
