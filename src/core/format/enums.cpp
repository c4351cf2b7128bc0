#include "format/enums.hpp"

#include <array>
#include <cstddef>
#include <string>

#include "errors.hpp"

namespace vesk::format {

namespace {

#define VESK_MEMBER(name, value) {#name, value},
constexpr EnumMember kVeskSymbolsMembers[] = {VESK_SYMBOLS(VESK_MEMBER)};
constexpr EnumMember kDetectorTypesMembers[] = {VESK_DETECTOR_TYPES(VESK_MEMBER)};
constexpr EnumMember kVendorSpecificAdditionalConditionTypesMembers[] = {
    VESK_VENDOR_SPECIFIC_ADDITIONAL_CONDITION_TYPES(VESK_MEMBER)};
constexpr EnumMember kTripleQScanTypesMembers[] = {VESK_TRIPLE_Q_SCAN_TYPES(VESK_MEMBER)};
#undef VESK_MEMBER

constexpr EnumMember kCompoundTypesMembers[] = {
    {"UNKNOWN", 0},
    {"ISTD", 1},
    {"REFERENCE", 2},
    {"BOTH", 3},
};
constexpr EnumMember kInstrumentManufacturersMembers[] = {
    {"NA", 0},    {"GENERIC", 1},  {"AGILENT", 2},      {"BRUKER", 3},
    {"SCIEX", 4}, {"SHIMADZU", 5}, {"THERMOFISHER", 6}, {"WATERS", 7},
};
constexpr EnumMember kPolarityTypesMembers[] = {
    {"NA", 0},
    {"POSITIVE", 1},
    {"NEGATIVE", 2},
    {"BOTH", 3},
};
constexpr EnumMember kQuanAnalysisTypesMembers[] = {
    {"NA", 0},
    {"SRM", 1},
    {"SIM", 2},
    {"ALL", 255},
};
constexpr EnumMember kSpectrumTypesMembers[] = {
    {"NA", 0}, {"CENTROID", 1}, {"PROFILE", 2}, {"UNKNOWN", 4}, {"BOTH", 3},
};
constexpr EnumMember kAnalysisTypesMembers[] = {
    {"NA", 0}, {"QUAL", 1}, {"QUAN", 2}, {"DAD", 4}, {"ANALOG", 8}, {"ALL", 15},
};

}  // namespace

const EnumClass kVeskSymbols = {"VeskSymbols", false, kVeskSymbolsMembers};
const EnumClass kDetectorTypes = {"DetectorTypes", false, kDetectorTypesMembers};
const EnumClass kVendorSpecificAdditionalConditionTypes = {
    "VendorSpecificAdditionalConditionTypes", false,
    kVendorSpecificAdditionalConditionTypesMembers};
const EnumClass kTripleQScanTypes = {"TripleQScanTypes", false, kTripleQScanTypesMembers};
const EnumClass kCompoundTypes = {"CompoundTypes", true, kCompoundTypesMembers};
const EnumClass kInstrumentManufacturers = {"InstrumentManufacturers", false,
                                            kInstrumentManufacturersMembers};
const EnumClass kPolarityTypes = {"PolarityTypes", true, kPolarityTypesMembers};
const EnumClass kQuanAnalysisTypes = {"QuanAnalysisTypes", true, kQuanAnalysisTypesMembers};
const EnumClass kSpectrumTypes = {"SpectrumTypes", true, kSpectrumTypesMembers};
const EnumClass kAnalysisTypes = {"AnalysisTypes", true, kAnalysisTypesMembers};

std::optional<std::int64_t> EnumClass::lookup(std::int64_t value) const {
    for (const EnumMember& m : members) {
        if (m.value == value) {
            return value;
        }
    }
    if (!is_flag) {
        return std::nullopt;
    }
    // Flag's rule for a value without a member of its own: the flag bits are the OR of the
    // single-bit members; the class's width is the bit length of the OR of all members
    // (QuanAnalysisTypes.ALL widens it to eight bits without adding flag bits). A value must
    // lie within that width, either sign, and may set no bit of the width outside the flag
    // bits.
    std::int64_t flag_mask = 0;
    std::int64_t all_values = 0;
    for (const EnumMember& m : members) {
        all_values |= m.value;
        if (m.value > 0 && (m.value & (m.value - 1)) == 0) {
            flag_mask |= m.value;
        }
    }
    std::int64_t all_bits = 0;
    while (all_bits < all_values) {
        all_bits = (all_bits << 1) | 1;
    }
    if (value < ~all_bits || value > all_bits || (value & (all_bits ^ flag_mask)) != 0) {
        return std::nullopt;
    }
    return value < 0 ? all_bits + 1 + value : value;
}

namespace {

// Symbols are stored in twelve bits; which of those values are members, looked up without
// the walk over the member table that the generic lookup does.
constexpr std::size_t kSymbolValues = 4096;

constexpr std::array<bool, kSymbolValues> symbol_members() {
    std::array<bool, kSymbolValues> members{};
    for (const EnumMember& m : kVeskSymbolsMembers) {
        members[static_cast<std::size_t>(m.value)] = true;
    }
    return members;
}

constexpr std::array<bool, kSymbolValues> kSymbolMembers = symbol_members();

}  // namespace

VeskSymbol to_vesk_symbol(std::int64_t value) {
    if (value >= 0 && value < static_cast<std::int64_t>(kSymbolValues) &&
        kSymbolMembers[static_cast<std::size_t>(value)]) {
        return static_cast<VeskSymbol>(value);
    }
    return static_cast<VeskSymbol>(check_enum_value(kVeskSymbols, value));
}

std::int64_t check_enum_value(const EnumClass& cls, std::int64_t value) {
    std::optional<std::int64_t> member = cls.lookup(value);
    if (!member) {
        throw EnumValueError(cls, value);
    }
    return *member;
}

}  // namespace vesk::format

namespace vesk {

EnumValueError::EnumValueError(const format::EnumClass& enum_class, std::int64_t value)
    : Error(std::string(enum_class.name) + " has no member of value " + std::to_string(value)),
      enum_class(&enum_class),
      value(value) {}

}  // namespace vesk
