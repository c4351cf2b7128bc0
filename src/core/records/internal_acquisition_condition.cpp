#include "records/internal_acquisition_condition.hpp"

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

namespace {

using format::VeskSymbol;

// `a != b` on two optional fields read as Python values: None equals only None.
bool same(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || !(*a != *b);
}

template <typename T>
bool same_value(const std::optional<T>& a, const std::optional<T>& b) {
    return a == b;
}

bool same(const std::optional<RangeValue>& a, const std::optional<RangeValue>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || same_range(*a, *b);
}

template <typename Record>
bool same_nested(const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    // No identity shortcut: a record holding NaN is unequal even to itself.
    return a == nullptr || equal(*a, *b);
}

}  // namespace

void VendorSpecificAdditionalCondition::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_ADDITIONAL_CONDITION);
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                type = read_enum(reader, format::kVendorSpecificAdditionalConditionTypes);
                return true;
            case 2:
                original_id = reader.read_int32();
                return true;
            case 3:
                cone_voltage = reader.read_double();
                return true;
            case 4:
                scan_info_string = reader.read_string();
                return true;
            default:
                return false;
        }
    });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_ADDITIONAL_CONDITION);
}

void TripleQScanCondition::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_ADDITIONAL_CONDITION);
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                type = read_enum(reader, format::kTripleQScanTypes);
                return true;
            case 2:
                target_mz = reader.read_double();
                return true;
            case 3:
                q1_range = read_range(reader);
                return true;
            case 4:
                q3_range = read_range(reader);
                return true;
            default:
                return false;
        }
    });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_ADDITIONAL_CONDITION);
}

void InternalAcquisitionCoreCondition::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_ACQUISITION_CONDITION);
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                ms_level = reader.read_uint16();
                return true;
            case 2:
                collision_energy = reader.read_double();
                return true;
            case 3:
                polarity = read_enum(reader, format::kPolarityTypes);
                return true;
            case 4:
                mass_range = read_range(reader);
                return true;
            case 5:
                original_measured_spectrum_type = read_enum(reader, format::kSpectrumTypes);
                return true;
            case 6: {
                // The field holds the new record from before it is read, as the nested
                // record's own reader would leave it on a failure.
                vendor_specific_additional_condition =
                    std::make_shared<VendorSpecificAdditionalCondition>();
                vendor_specific_additional_condition->read(reader);
                return true;
            }
            case 7: {
                triple_q_scan_condition = std::make_shared<TripleQScanCondition>();
                triple_q_scan_condition->read(reader);
                return true;
            }
            default:
                return false;
        }
    });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_ACQUISITION_CONDITION);
}

void InternalAcquisitionCondition::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_ACQUISITION_CONDITION);
    read_properties(reader, [&](std::int64_t id) {
        switch (id) {
            case 1:
                internal_acquisition_core_condition_index = reader.read_int32();
                return true;
            case 2:
                precursor_value = reader.read_double();
                return true;
            case 3:
                precursor_range = read_range(reader);
                return true;
            case 4:
                product_indices = reader.read_int32_array();
                return true;
            default:
                return false;
        }
    });
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_ACQUISITION_CONDITION);
}

bool equal(const VendorSpecificAdditionalCondition& a, const VendorSpecificAdditionalCondition& b) {
    return same_value(a.type, b.type) && same_value(a.original_id, b.original_id) &&
           same(a.cone_voltage, b.cone_voltage);
}

bool equal(const TripleQScanCondition& a, const TripleQScanCondition& b) {
    return same_value(a.type, b.type) && same(a.target_mz, b.target_mz) &&
           same(a.q1_range, b.q1_range) && same(a.q3_range, b.q3_range);
}

bool equal(const InternalAcquisitionCoreCondition& a, const InternalAcquisitionCoreCondition& b) {
    return same_value(a.ms_level, b.ms_level) && a.polarity == b.polarity &&
           same(a.collision_energy, b.collision_energy) && same(a.mass_range, b.mass_range) &&
           a.original_measured_spectrum_type == b.original_measured_spectrum_type &&
           same_nested(a.vendor_specific_additional_condition,
                       b.vendor_specific_additional_condition) &&
           same_nested(a.triple_q_scan_condition, b.triple_q_scan_condition);
}

bool equal(const InternalAcquisitionCondition& a, const InternalAcquisitionCondition& b) {
    return a.internal_acquisition_core_condition_index ==
               b.internal_acquisition_core_condition_index &&
           same(a.precursor_value, b.precursor_value) &&
           same(a.precursor_range, b.precursor_range) && a.product_indices == b.product_indices &&
           same_nested(a.internal_acquisition_core_condition,
                       b.internal_acquisition_core_condition);
}

}  // namespace vesk::records
