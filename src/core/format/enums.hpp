// The small integers of the Vesk format and of the public enumerations, as C++ enumerations,
// with the member tables from which the Python enumeration classes are built at module init:
// one list of names and values serves both languages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vesk::format {

struct EnumMember {
    std::string_view name;
    std::int64_t value;
};

// Marker symbols and block encodings of the file.
enum class VeskSymbol : std::uint16_t {
    NONE = 0,
    START_OF_VESK = 1,
    LIMIT_OF_VESK = 2,
    BEGIN_OF_VESK_DESCRIPTION = 3,
    END_OF_VESK_DESCRIPTION = 4,
    BEGIN_OF_CONVERSION_OPTION = 6,
    END_OF_CONVERSION_OPTION = 7,
    GLOBAL_JUMP_TABLE = 10,
    BEGIN_OF_SPECTRUM = 13,
    END_OF_SPECTRUM = 14,
    BEGIN_OF_CHROMATOGRAM = 15,
    END_OF_CHROMATOGRAM = 16,
    BEGIN_OF_MEASUREMENT_INDEX_BLOCK = 20,
    END_OF_MEASUREMENT_INDEX_BLOCK = 21,
    BEGIN_OF_MEASUREMENT_DESCRIPTION = 22,
    END_OF_MEASUREMENT_DESCRIPTION = 23,
    BEGIN_OF_FUNCTION_INDEX_BLOCK = 26,
    END_OF_FUNCTION_INDEX_BLOCK = 27,
    BEGIN_OF_FUNCTION_DESCRIPTION = 28,
    END_OF_FUNCTION_DESCRIPTION = 29,
    BEGIN_OF_SPECTRUM_DESCRIPTION = 30,
    END_OF_SPECTRUM_DESCRIPTION = 31,
    BEGIN_OF_SPECTRUM_INDEX_BLOCK = 32,
    END_OF_SPECTRUM_INDEX_BLOCK = 33,
    BEGIN_OF_ACQUISITION_CONDITION = 34,
    END_OF_ACQUISITION_CONDITION = 35,
    BEGIN_OF_ADDITIONAL_CONDITION = 36,
    END_OF_ADDITIONAL_CONDITION = 37,
    SPECTRUM_NO_COMPRESSION = 40,
    SPECTRUM_ZSTD_COMPRESSION = 41,
    SPECTRUM_MZ_AND_ZSTD_COMPRESSION = 42,
    SPECTRUM_BY_SCIEX_FORMAT = 43,
    CHROMATOGRAM_NO_COMPRESSION = 45,
    CHROMATOGRAM_ZSTD_COMPRESSION = 46,
    CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION = 47,
    SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE = 50,
    DAD_INTENSITIES_INSTEAD_OF_SPECTRUM = 51,
    SPECTRUM_ZSTD_EFFICIENT_COMPRESSION = 52,
    SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION = 53,
    SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION = 54,
    DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION = 55,
    SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION = 56,
};

enum class DetectorType : std::uint8_t { NA = 0, MS = 1, DAD = 2, ANALOG = 3 };

enum class VendorSpecificAdditionalConditionType : std::uint8_t {
    AGILENT_MASS_HUNTER = 0,
    SCIEX_ANALYST = 1,
    SHIMADZU_IO_MODULE = 2,
    THERMO_FISHER_RAW_FILE_READER = 3,
    WATERS_MASS_LYNX = 4,
};

enum class TripleQScanType : std::uint8_t {
    PRECURSOR = 0,
    PRODUCT = 1,
    NEUTRAL_LOSS = 2,
    NEUTRAL_GAIN = 3,
};

// One enumeration class as Python sees it: where it lives, what it is called, whether it is a
// bit-flag class, and its members in definition order.
struct EnumClass {
    std::string_view module;
    std::string_view name;
    bool is_flag;
    std::span<const EnumMember> members;

    // The value of the member that the class's lookup `Cls(value)` returns, or nothing when
    // the lookup raises ValueError. Plain enumerations accept their member values only.
    // Bit-flag classes (strict boundary) accept their member values and every combination of
    // their single-bit members; a negative value within the class's bit width stands for its
    // two's complement there (PolarityTypes(-1) is BOTH), as the interpreter's Flag reads it.
    [[nodiscard]] std::optional<std::int64_t> lookup(std::int64_t value) const;

    [[nodiscard]] bool admits(std::int64_t value) const { return lookup(value).has_value(); }
};

inline constexpr std::string_view kEnumModule = "vesk_data_access._internal._enum";
inline constexpr std::string_view kCommonModule = "vesk_data_access.common";

// The member tables. Defined in enums.cpp.
extern const EnumClass kVeskSymbols;
extern const EnumClass kDetectorTypes;
extern const EnumClass kVendorSpecificAdditionalConditionTypes;
extern const EnumClass kTripleQScanTypes;
extern const EnumClass kCompoundTypes;
extern const EnumClass kInstrumentManufacturers;
extern const EnumClass kPolarityTypes;
extern const EnumClass kQuanAnalysisTypes;
extern const EnumClass kSpectrumTypes;
extern const EnumClass kAnalysisTypes;

// The classes of each module in the order the module defines them.
inline constexpr std::array<const EnumClass*, 4> kFormatEnums = {
    &kVeskSymbols, &kDetectorTypes, &kVendorSpecificAdditionalConditionTypes, &kTripleQScanTypes};
inline constexpr std::array<const EnumClass*, 6> kPublicEnums = {
    &kCompoundTypes,     &kInstrumentManufacturers, &kPolarityTypes,
    &kQuanAnalysisTypes, &kSpectrumTypes,           &kAnalysisTypes};

// Checked conversion of a stored integer into a member: returns the member's value (see
// EnumClass::lookup) and throws EnumValueError (the Python enumeration's own ValueError) when
// the class does not admit the value.
std::int64_t check_enum_value(const EnumClass& cls, std::int64_t value);

inline VeskSymbol to_vesk_symbol(std::int64_t value) {
    return static_cast<VeskSymbol>(check_enum_value(kVeskSymbols, value));
}

}  // namespace vesk::format
