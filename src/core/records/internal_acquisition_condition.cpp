/*
 * Reads the four condition record kinds and compares them by value, both driven by each record's
 * field list. The read methods share one routine that takes the properties between a begin and an
 * end marker. Each equal overload passes its compared fields to the overload of same for the
 * member's type, which calls equal again for a nested record, so a comparison descends into linked
 * records.
 */
#include "records/internal_acquisition_condition.hpp"

#include <concepts>

#include "format/enums.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

namespace {

using format::VeskSymbol;

// One field of two records, compared as the Python values are with `!=`.

// None equals only None; NaN is unequal to itself.
bool same(const std::optional<double>& a, const std::optional<double>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || !(*a != *b);
}

bool same(const std::optional<RangeValue>& a, const std::optional<RangeValue>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // The bounds compare after ordering, so (5, 2) equals (2, 5): both give min 2 and max 5.
    return !a.has_value() || same_range(*a, *b);
}

// Integers, enumeration values, strings and lists of integers.
template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    return a == b;
}

template <std::integral T>
bool same(T a, T b) {
    return a == b;
}

template <typename Record>
bool same(const std::shared_ptr<Record>& a, const std::shared_ptr<Record>& b) {
    // A condition linked to its core condition is unequal to one not yet linked, since only one
    // pointer is null.
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    // No identity shortcut: a record holding NaN is unequal even to itself.
    return a == nullptr || equal(*a, *b);
}

template <typename Record>
bool equal_by_fields(const Record& a, const Record& b) {
    return equal_fields(a, b, [](const auto& x, const auto& y) { return same(x, y); });
}

// The begin marker, the properties and the end marker of a condition record.
template <typename Record>
void read_condition(Record& record, format::TaggedReader& reader, VeskSymbol begin,
                    VeskSymbol end) {
    reader.confirm_vesk_symbol(begin);
    // Nothing is reset first: a field whose property is absent keeps the value it had before the
    // read.
    read_properties(reader, [&](std::int64_t id) { return read_field(record, reader, id); });
    reader.confirm_vesk_symbol(end);
}

}  // namespace

void VendorSpecificAdditionalCondition::read(format::TaggedReader& reader) {
    read_condition(*this, reader, VeskSymbol::BEGIN_OF_ADDITIONAL_CONDITION,
                   VeskSymbol::END_OF_ADDITIONAL_CONDITION);
}

void TripleQScanCondition::read(format::TaggedReader& reader) {
    // These are the markers of the vendor-specific record too, so within a core condition the
    // property id, 6 or 7, tells the two apart.
    read_condition(*this, reader, VeskSymbol::BEGIN_OF_ADDITIONAL_CONDITION,
                   VeskSymbol::END_OF_ADDITIONAL_CONDITION);
}

void InternalAcquisitionCoreCondition::read(format::TaggedReader& reader) {
    read_condition(*this, reader, VeskSymbol::BEGIN_OF_ACQUISITION_CONDITION,
                   VeskSymbol::END_OF_ACQUISITION_CONDITION);
}

void InternalAcquisitionCondition::read(format::TaggedReader& reader) {
    read_condition(*this, reader, VeskSymbol::BEGIN_OF_ACQUISITION_CONDITION,
                   VeskSymbol::END_OF_ACQUISITION_CONDITION);
}

bool equal(const VendorSpecificAdditionalCondition& a, const VendorSpecificAdditionalCondition& b) {
    return equal_by_fields(a, b);
}

bool equal(const TripleQScanCondition& a, const TripleQScanCondition& b) {
    return equal_by_fields(a, b);
}

bool equal(const InternalAcquisitionCoreCondition& a, const InternalAcquisitionCoreCondition& b) {
    return equal_by_fields(a, b);
}

bool equal(const InternalAcquisitionCondition& a, const InternalAcquisitionCondition& b) {
    // linked_core_index is not in the field list, so conditions that differ only there are equal.
    return equal_by_fields(a, b);
}

}  // namespace vesk::records
