// The stored acquisition conditions of a qualitative function: the settings several spectra
// share (core conditions, with an optional vendor-specific and triple-quadrupole part) and the
// conditions that name their core condition by index. All four compare by value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/tagged_values.hpp"
#include "records/range_value.hpp"
#include "records/record_fields.hpp"

namespace vesk::records {

struct VendorSpecificAdditionalCondition {
    std::optional<std::int64_t> type;  // VendorSpecificAdditionalConditionTypes value
    std::optional<std::int32_t> original_id;
    std::optional<double> cone_voltage;
    std::optional<std::string> scan_info_string;

    void read(format::TaggedReader& reader);
};

template <>
inline constexpr auto fields_of<VendorSpecificAdditionalCondition> = [] {
    using R = VendorSpecificAdditionalCondition;
    namespace s = stored;
    return std::tuple{
        Field<1, &R::type, s::Enum<format::kVendorSpecificAdditionalConditionTypes>, kCompared>{
            "type"},
        Field<2, &R::original_id, s::Int32, kCompared>{"original_id"},
        Field<3, &R::cone_voltage, s::Double, kCompared>{"cone_voltage"},
        Field<4, &R::scan_info_string, s::String, kNotCompared>{"scan_info_string"},
    };
}();

struct TripleQScanCondition {
    std::optional<std::int64_t> type;  // TripleQScanTypes value
    std::optional<double> target_mz;
    std::optional<RangeValue> q1_range;
    std::optional<RangeValue> q3_range;

    void read(format::TaggedReader& reader);
};

template <>
inline constexpr auto fields_of<TripleQScanCondition> = [] {
    using R = TripleQScanCondition;
    namespace s = stored;
    return std::tuple{
        Field<1, &R::type, s::Enum<format::kTripleQScanTypes>, kCompared>{"type"},
        Field<2, &R::target_mz, s::Double, kCompared>{"target_mz"},
        Field<3, &R::q1_range, s::Range, kCompared>{"q1_range"},
        Field<4, &R::q3_range, s::Range, kCompared>{"q3_range"},
    };
}();

struct InternalAcquisitionCoreCondition {
    std::optional<std::uint16_t> ms_level;
    std::int64_t polarity = 0;  // PolarityTypes value; NA by default
    std::optional<double> collision_energy;
    std::optional<RangeValue> mass_range;
    std::int64_t original_measured_spectrum_type = 0;  // SpectrumTypes value; NA by default
    std::shared_ptr<VendorSpecificAdditionalCondition> vendor_specific_additional_condition;
    std::shared_ptr<TripleQScanCondition> triple_q_scan_condition;

    void read(format::TaggedReader& reader);
};

// Polarity (id 3) comes before the collision energy (id 2) in the class.
template <>
inline constexpr auto fields_of<InternalAcquisitionCoreCondition> = [] {
    using R = InternalAcquisitionCoreCondition;
    namespace s = stored;
    return std::tuple{
        Field<1, &R::ms_level, s::UInt16, kCompared>{"ms_level"},
        Field<3, &R::polarity, s::Enum<format::kPolarityTypes>, kCompared>{"polarity"},
        Field<2, &R::collision_energy, s::Double, kCompared>{"collision_energy"},
        Field<4, &R::mass_range, s::Range, kCompared>{"mass_range"},
        Field<5, &R::original_measured_spectrum_type, s::Enum<format::kSpectrumTypes>, kCompared>{
            "original_measured_spectrum_type"},
        Field<6, &R::vendor_specific_additional_condition,
              s::Nested<VendorSpecificAdditionalCondition>, kCompared>{
            "vendor_specific_additional_condition"},
        Field<7, &R::triple_q_scan_condition, s::Nested<TripleQScanCondition>, kCompared>{
            "triple_q_scan_condition"},
    };
}();

struct InternalAcquisitionCondition {
    std::int32_t internal_acquisition_core_condition_index = 0;
    std::optional<double> precursor_value;
    std::optional<RangeValue> precursor_range;
    std::optional<std::vector<std::int32_t>> product_indices;
    // Set by the link step of the function's qualitative description: the core condition
    // itself and its place in the core condition list.
    std::shared_ptr<InternalAcquisitionCoreCondition> internal_acquisition_core_condition;
    std::optional<std::size_t> linked_core_index;

    void read(format::TaggedReader& reader);
};

template <>
inline constexpr auto fields_of<InternalAcquisitionCondition> = [] {
    using R = InternalAcquisitionCondition;
    namespace s = stored;
    return std::tuple{
        Field<1, &R::internal_acquisition_core_condition_index, s::Int32, kCompared>{
            "internal_acquisition_core_condition_index"},
        Field<2, &R::precursor_value, s::Double, kCompared>{"precursor_value"},
        Field<3, &R::precursor_range, s::Range, kCompared>{"precursor_range"},
        Field<4, &R::product_indices, s::Int32Array, kCompared>{"product_indices"},
        Unstored<&R::internal_acquisition_core_condition, kCompared>{
            "internal_acquisition_core_condition"},
    };
}();

// Field-by-field equality as the records define it: the fields of the table marked kCompared
// (all but the scan info string), `!=` on floats (so NaN is unequal to itself), ranges as
// ValueRange compares them, nested records and the linked core condition by this same equality.
[[nodiscard]] bool equal(const VendorSpecificAdditionalCondition& a,
                         const VendorSpecificAdditionalCondition& b);
[[nodiscard]] bool equal(const TripleQScanCondition& a, const TripleQScanCondition& b);
[[nodiscard]] bool equal(const InternalAcquisitionCoreCondition& a,
                         const InternalAcquisitionCoreCondition& b);
[[nodiscard]] bool equal(const InternalAcquisitionCondition& a,
                         const InternalAcquisitionCondition& b);

}  // namespace vesk::records
