#include "format/enums.hpp"

#include "errors.hpp"

namespace vesk::format {

namespace {

constexpr EnumMember kVeskSymbolsMembers[] = {
    {"NONE", 0},
    {"START_OF_VESK", 1},
    {"LIMIT_OF_VESK", 2},
    {"BEGIN_OF_VESK_DESCRIPTION", 3},
    {"END_OF_VESK_DESCRIPTION", 4},
    {"BEGIN_OF_CONVERSION_OPTION", 6},
    {"END_OF_CONVERSION_OPTION", 7},
    {"GLOBAL_JUMP_TABLE", 10},
    {"BEGIN_OF_SPECTRUM", 13},
    {"END_OF_SPECTRUM", 14},
    {"BEGIN_OF_CHROMATOGRAM", 15},
    {"END_OF_CHROMATOGRAM", 16},
    {"BEGIN_OF_MEASUREMENT_INDEX_BLOCK", 20},
    {"END_OF_MEASUREMENT_INDEX_BLOCK", 21},
    {"BEGIN_OF_MEASUREMENT_DESCRIPTION", 22},
    {"END_OF_MEASUREMENT_DESCRIPTION", 23},
    {"BEGIN_OF_FUNCTION_INDEX_BLOCK", 26},
    {"END_OF_FUNCTION_INDEX_BLOCK", 27},
    {"BEGIN_OF_FUNCTION_DESCRIPTION", 28},
    {"END_OF_FUNCTION_DESCRIPTION", 29},
    {"BEGIN_OF_SPECTRUM_DESCRIPTION", 30},
    {"END_OF_SPECTRUM_DESCRIPTION", 31},
    {"BEGIN_OF_SPECTRUM_INDEX_BLOCK", 32},
    {"END_OF_SPECTRUM_INDEX_BLOCK", 33},
    {"BEGIN_OF_ACQUISITION_CONDITION", 34},
    {"END_OF_ACQUISITION_CONDITION", 35},
    {"BEGIN_OF_ADDITIONAL_CONDITION", 36},
    {"END_OF_ADDITIONAL_CONDITION", 37},
    {"SPECTRUM_NO_COMPRESSION", 40},
    {"SPECTRUM_ZSTD_COMPRESSION", 41},
    {"SPECTRUM_MZ_AND_ZSTD_COMPRESSION", 42},
    {"SPECTRUM_BY_SCIEX_FORMAT", 43},
    {"CHROMATOGRAM_NO_COMPRESSION", 45},
    {"CHROMATOGRAM_ZSTD_COMPRESSION", 46},
    {"CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION", 47},
    {"SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE", 50},
    {"DAD_INTENSITIES_INSTEAD_OF_SPECTRUM", 51},
    {"SPECTRUM_ZSTD_EFFICIENT_COMPRESSION", 52},
    {"SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION", 53},
    {"SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION", 54},
    {"DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION", 55},
    {"SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION", 56},
};
constexpr EnumMember kDetectorTypesMembers[] = {
    {"NA", 0},
    {"MS", 1},
    {"DAD", 2},
    {"ANALOG", 3},
};
constexpr EnumMember kVendorSpecificAdditionalConditionTypesMembers[] = {
    {"AGILENT_MASS_HUNTER", 0},           {"SCIEX_ANALYST", 1},    {"SHIMADZU_IO_MODULE", 2},
    {"THERMO_FISHER_RAW_FILE_READER", 3}, {"WATERS_MASS_LYNX", 4},
};
constexpr EnumMember kTripleQScanTypesMembers[] = {
    {"PRECURSOR", 0},
    {"PRODUCT", 1},
    {"NEUTRAL_LOSS", 2},
    {"NEUTRAL_GAIN", 3},
};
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

const EnumClass kVeskSymbols = {kEnumModule, "VeskSymbols", false, kVeskSymbolsMembers};
const EnumClass kDetectorTypes = {kEnumModule, "DetectorTypes", false, kDetectorTypesMembers};
const EnumClass kVendorSpecificAdditionalConditionTypes = {
    kEnumModule, "VendorSpecificAdditionalConditionTypes", false,
    kVendorSpecificAdditionalConditionTypesMembers};
const EnumClass kTripleQScanTypes = {kEnumModule, "TripleQScanTypes", false,
                                     kTripleQScanTypesMembers};
const EnumClass kCompoundTypes = {kCommonModule, "CompoundTypes", true, kCompoundTypesMembers};
const EnumClass kInstrumentManufacturers = {kCommonModule, "InstrumentManufacturers", false,
                                            kInstrumentManufacturersMembers};
const EnumClass kPolarityTypes = {kCommonModule, "PolarityTypes", true, kPolarityTypesMembers};
const EnumClass kQuanAnalysisTypes = {kCommonModule, "QuanAnalysisTypes", true,
                                      kQuanAnalysisTypesMembers};
const EnumClass kSpectrumTypes = {kCommonModule, "SpectrumTypes", true, kSpectrumTypesMembers};
const EnumClass kAnalysisTypes = {kCommonModule, "AnalysisTypes", true, kAnalysisTypesMembers};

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

std::int64_t check_enum_value(const EnumClass& cls, std::int64_t value) {
    std::optional<std::int64_t> member = cls.lookup(value);
    if (!member) {
        throw EnumValueError(std::string(cls.module), std::string(cls.name), value);
    }
    return *member;
}

}  // namespace vesk::format
