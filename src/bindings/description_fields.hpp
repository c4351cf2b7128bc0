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

// One row of a field table. The rows below fill it by position, so a member that is added or moved
// changes what every row means. The text members are bare pointers that own nothing; the tables
// give them string literals, which live as long as the program. The handle type is a parameter so
// that measurement and quantitative records share this layout while their getters stay distinct
// types.
template <typename Handle>
struct FieldGetter {
    // This is the key that field_getter searches for, and the first match wins, so it must be
    // unique within its table and is never nullptr.
    const char* field;        // the class-private name, without the class prefix
    // It may differ from the field: "polarity_type" is published as "polarity". Code that walks a
    // table has to test it for nullptr before treating it as a string.
    const char* public_name;  // the public property of the analysis, or nullptr
    // The public property's value type (a Python type expression) and help text; nullptr
    // without a public name.
    const char* type;
    const char* doc;
    // A plain function pointer, which a lambda converts to only if it captures nothing; everything
    // a getter needs must come from the handle. The handle is not const, since a getter may go
    // through an object that the handle keeps, such as its supplemental dictionary. Getters follow
    // `core` without testing it, so the handle must hold its record when one runs.
    py::object (*get)(Handle&);
    // It stands last and has a default so that ordinary rows can leave it out; only the two
    // supplemental_properties rows set it. A dictionary is mutable, so one shared as a class
    // default would let a change made through one record show in all the others.
    bool per_instance = false;  // no class default: a new object for every record
};

using MeasurementField = FieldGetter<MeasurementDescriptionHandle>;
using QuanField = FieldGetter<QuanDescriptionHandle>;

// These are texts of Python type expressions, not types. The None half has to agree with what the
// getter returns for a value the file lacks.
inline constexpr const char* kOptionalText = "str | None";
inline constexpr const char* kOptionalFloat = "float | None";
// There is no None here: a record without properties gives an empty dictionary, so callers can
// look names up without a test first.
inline constexpr const char* kTextDict = "dict[str, str]";

// In the order in which the classes define them.
inline constexpr std::array<MeasurementField, 15> kMeasurementDescriptionFields{{
    {"hash", "hash", "str", "The hash text stored with the measurement.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->hash); }},
    {"sample_name", "sample_name", kOptionalText,
     "The sample's name, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->sample_name); }},
    {"sample_id", "sample_id", kOptionalText, "The sample's ID, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->sample_id); }},
    {"acquisition_method_file_name", "acquisition_method_file_name", kOptionalText,
     "The file name of the acquisition method, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->acquisition_method_file_name); }},
    {"dilution_factor", "dilution_factor", kOptionalFloat,
     "The sample's dilution factor, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->dilution_factor); }},
    {"injection_volume", "injection_volume", kOptionalFloat,
     "The injected volume as the instrument recorded it, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->injection_volume); }},
    {"original_file_path", "original_file_path", kOptionalText,
     "The path of the data file the measurement was converted from, or None when the file\n"
     "stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->original_file_path); }},
    {"instrument_product_name", "instrument_product_name", kOptionalText,
     "The instrument's product name, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->instrument_product_name); }},
    {"measurement_user_name", "measurement_user_name", kOptionalText,
     "The user who ran the measurement, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->measurement_user_name); }},
    {"plate_code", "plate_code", kOptionalText,
     "The sample's plate code, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->plate_code); }},
    {"well_code", "well_code", kOptionalText,
     "The sample's well code, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->well_code); }},
    {"measurement_date_time", "measurement_date_time", "datetime.datetime | None",
     "When the measurement was made, or None when the file stores no time.\n\n"
     "A naive datetime holding the UTC clock time; when the file marks the time as local,\n"
     "the same clock time with the local time zone attached (not converted). The same\n"
     "object on every call.",
     [](MeasurementDescriptionHandle& s) { return s.measurement_date_time(); }},
    {"instrument_manufacturer", "instrument_manufacturer",
     "vesk_data_access.common.InstrumentManufacturers | None",
     "The instrument's maker, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) {
         // The maker may be absent and the enumeration is not asked to stand in for that, hence
         // the optional form and the None in the declared type. The quantitative enumerations
         // below use enum_member instead, because a member of their own means "not stored".
         return optional_enum_member(format::kInstrumentManufacturers,
                                     s.core->instrument_manufacturer);
     }},
    {"source_file_definition", "source_file_definition", kOptionalText,
     "The converter's description of the source data, or None when the file stores none.",
     [](MeasurementDescriptionHandle& s) { return to_py(s.core->source_file_definition); }},
    {"supplemental_properties", "supplemental_properties", kTextDict,
     "Further properties of the measurement, name to value text: the same dictionary on\n"
     "every call, empty when the file stores none.",
     [](MeasurementDescriptionHandle& s) {
         // Goes through the handle's own supplemental object rather than straight to to_py,
         // because the help text promises the same dictionary on every call. A fresh one each time
         // would lose whatever a caller had written into the last.
         return s.supplemental.get(s.core->supplemental_properties);
     },
     true},
}};

// The public names are those of QuanAnalysis; the transition flag and the detector type have
// none (the flag shows in the supplemental dictionary, the type decides the filing).
inline constexpr std::array<QuanField, 14> kQuanDescriptionFields{{
    {"is_quan_transition", nullptr, nullptr, nullptr,
     [](QuanDescriptionHandle& s) { return to_py(s.core->is_quan_transition); }},
    {"collision_energy", "collision_energy", kOptionalFloat,
     "The collision energy, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->collision_energy); }},
    {"compound_name", "compound_name", kOptionalText,
     "The compound's name, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->compound_name); }},
    {"q1", "q1", kOptionalFloat,
     "The first-quadrupole m/z of an SRM transition, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->q1); }},
    {"q3", "q3", kOptionalFloat,
     "The third-quadrupole m/z of an SRM transition, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->q3); }},
    {"estimated_retention_time", "estimated_retention_time", kOptionalFloat,
     "The compound's expected retention time (minutes), or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->estimated_retention_time); }},
    {"extract_value", "extract_value", kOptionalFloat,
     "The m/z that a SIM trace extracts, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->extract_value); }},
    {"extract_tolerance", "extract_tolerance", kOptionalFloat,
     "The m/z tolerance on either side of extract_value, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->extract_tolerance); }},
    {"quan_analysis_type", "quan_analysis_type", "vesk_data_access.common.QuanAnalysisTypes",
     "SRM or SIM; QuanAnalysisTypes.NA when the file stores none.",
     [](QuanDescriptionHandle& s) {
         // A missing type arrives as the member NA, so this getter needs no None and its declared
         // type names none.
         return enum_member(format::kQuanAnalysisTypes, s.core->quan_analysis_type);
     }},
    {"compound_type", "compound_type", "vesk_data_access.common.CompoundTypes",
     "Internal standard, reference or both; CompoundTypes.UNKNOWN when the file stores none.",
     [](QuanDescriptionHandle& s) {
         // Absence is UNKNOWN here, not NA as for the analysis type and the polarity, so one test
         // for "missing" does not fit all three.
         return enum_member(format::kCompoundTypes, s.core->compound_type);
     }},
    {"detector_type", nullptr, nullptr, nullptr,
     [](QuanDescriptionHandle& s) {
         // With no public name, this row also leaves the type and the help text nullptr; its
         // getter works like any other.
         return enum_member(format::kDetectorTypes, s.core->detector_type);
     }},
    {"polarity_type", "polarity", "vesk_data_access.common.PolarityTypes",
     "The ion polarity; PolarityTypes.NA when the file stores none.",
     [](QuanDescriptionHandle& s) {
         return enum_member(format::kPolarityTypes, s.core->polarity_type);
     }},
    {"concentration", "concentration", kOptionalFloat,
     "The compound's concentration as stored, or None when the file stores none.",
     [](QuanDescriptionHandle& s) { return to_py(s.core->concentration); }},
    {"supplemental_properties", "supplemental_properties", kTextDict,
     "Further properties of the function, name to value text: the same dictionary on every\n"
     "call, empty when the file stores none. A stored transition flag shows as\n"
     "\"IsQuanTransition\" (\"True\" or \"False\").",
     [](QuanDescriptionHandle& s) { return s.supplemental.get(s.core->supplemental_properties); },
     true},
}};

// The getter of one field by its class-private name.
template <typename Handle, std::size_t N>
auto field_getter(const std::array<FieldGetter<Handle>, N>& fields, const char* field) {
    for (const auto& f : fields) {
        // Compares the characters, not the pointers, since equal literals in different source
        // files may have different addresses. The name must be non-null and match in full: "q3" in
        // the quantitative table passes over four rows and matches the fifth.
        if (std::strcmp(f.field, field) == 0) {
            // Hands back the getter without calling it, so one lookup can serve any number of
            // records.
            return f.get;
        }
    }
    // An unknown name is a mistake in the calling code, not in a data file, so it throws at the
    // lookup instead of returning a null pointer that would fail later, when called. Public names
    // do not count: "polarity" ends here, while "polarity_type" is found.
    throw std::logic_error("no such description field");
}

}  // namespace vesk::bindings
