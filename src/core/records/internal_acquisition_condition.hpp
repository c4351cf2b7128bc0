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

namespace vesk::records {

struct VendorSpecificAdditionalCondition {
    std::optional<std::int64_t> type;  // VendorSpecificAdditionalConditionTypes value
    std::optional<std::int32_t> original_id;
    std::optional<double> cone_voltage;
    std::optional<std::string> scan_info_string;  // not part of equality

    void read(format::TaggedReader& reader);
};

struct TripleQScanCondition {
    std::optional<std::int64_t> type;  // TripleQScanTypes value
    std::optional<double> target_mz;
    std::optional<RangeValue> q1_range;
    std::optional<RangeValue> q3_range;

    void read(format::TaggedReader& reader);
};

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

// Field-by-field equality as the records define it: every field but the scan info string,
// `!=` on floats (so NaN is unequal to itself), ranges as ValueRange compares them, nested
// records and the linked core condition by this same equality.
[[nodiscard]] bool equal(const VendorSpecificAdditionalCondition& a,
                         const VendorSpecificAdditionalCondition& b);
[[nodiscard]] bool equal(const TripleQScanCondition& a, const TripleQScanCondition& b);
[[nodiscard]] bool equal(const InternalAcquisitionCoreCondition& a,
                         const InternalAcquisitionCoreCondition& b);
[[nodiscard]] bool equal(const InternalAcquisitionCondition& a,
                         const InternalAcquisitionCondition& b);

}  // namespace vesk::records
