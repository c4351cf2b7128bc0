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

// The enumerations of the file format, each one list of names and values in definition order.
// The C++ enumeration below and the member table of enums.cpp are both made from the list, so
// a member is written once for both languages.
#define VESK_SYMBOLS(X)                                   \
    X(NONE, 0)                                            \
    X(START_OF_VESK, 1)                                   \
    X(LIMIT_OF_VESK, 2)                                   \
    X(BEGIN_OF_VESK_DESCRIPTION, 3)                       \
    X(END_OF_VESK_DESCRIPTION, 4)                         \
    X(BEGIN_OF_CONVERSION_OPTION, 6)                      \
    X(END_OF_CONVERSION_OPTION, 7)                        \
    X(GLOBAL_JUMP_TABLE, 10)                              \
    X(BEGIN_OF_SPECTRUM, 13)                              \
    X(END_OF_SPECTRUM, 14)                                \
    X(BEGIN_OF_CHROMATOGRAM, 15)                          \
    X(END_OF_CHROMATOGRAM, 16)                            \
    X(BEGIN_OF_MEASUREMENT_INDEX_BLOCK, 20)               \
    X(END_OF_MEASUREMENT_INDEX_BLOCK, 21)                 \
    X(BEGIN_OF_MEASUREMENT_DESCRIPTION, 22)               \
    X(END_OF_MEASUREMENT_DESCRIPTION, 23)                 \
    X(BEGIN_OF_FUNCTION_INDEX_BLOCK, 26)                  \
    X(END_OF_FUNCTION_INDEX_BLOCK, 27)                    \
    X(BEGIN_OF_FUNCTION_DESCRIPTION, 28)                  \
    X(END_OF_FUNCTION_DESCRIPTION, 29)                    \
    X(BEGIN_OF_SPECTRUM_DESCRIPTION, 30)                  \
    X(END_OF_SPECTRUM_DESCRIPTION, 31)                    \
    X(BEGIN_OF_SPECTRUM_INDEX_BLOCK, 32)                  \
    X(END_OF_SPECTRUM_INDEX_BLOCK, 33)                    \
    X(BEGIN_OF_ACQUISITION_CONDITION, 34)                 \
    X(END_OF_ACQUISITION_CONDITION, 35)                   \
    X(BEGIN_OF_ADDITIONAL_CONDITION, 36)                  \
    X(END_OF_ADDITIONAL_CONDITION, 37)                    \
    X(SPECTRUM_NO_COMPRESSION, 40)                        \
    X(SPECTRUM_ZSTD_COMPRESSION, 41)                      \
    X(SPECTRUM_MZ_AND_ZSTD_COMPRESSION, 42)               \
    X(SPECTRUM_BY_SCIEX_FORMAT, 43)                       \
    X(CHROMATOGRAM_NO_COMPRESSION, 45)                    \
    X(CHROMATOGRAM_ZSTD_COMPRESSION, 46)                  \
    X(CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION, 47)        \
    X(SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE, 50)          \
    X(DAD_INTENSITIES_INSTEAD_OF_SPECTRUM, 51)            \
    X(SPECTRUM_ZSTD_EFFICIENT_COMPRESSION, 52)            \
    X(SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION, 53)     \
    X(SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION, 54) \
    X(DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION, 55)     \
    X(SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION, 56)

// clang-format off
#define VESK_DETECTOR_TYPES(X) \
    X(NA, 0)                   \
    X(MS, 1)                   \
    X(DAD, 2)                  \
    X(ANALOG, 3)

#define VESK_VENDOR_SPECIFIC_ADDITIONAL_CONDITION_TYPES(X) \
    X(AGILENT_MASS_HUNTER, 0)                              \
    X(SCIEX_ANALYST, 1)                                    \
    X(SHIMADZU_IO_MODULE, 2)                               \
    X(THERMO_FISHER_RAW_FILE_READER, 3)                    \
    X(WATERS_MASS_LYNX, 4)

#define VESK_TRIPLE_Q_SCAN_TYPES(X) \
    X(PRECURSOR, 0)                 \
    X(PRODUCT, 1)                   \
    X(NEUTRAL_LOSS, 2)              \
    X(NEUTRAL_GAIN, 3)
// clang-format on

#define VESK_ENUMERATOR(name, value) name = (value),
// Marker symbols and block encodings of the file.
enum class VeskSymbol : std::uint16_t { VESK_SYMBOLS(VESK_ENUMERATOR) };
enum class DetectorType : std::uint8_t { VESK_DETECTOR_TYPES(VESK_ENUMERATOR) };
enum class VendorSpecificAdditionalConditionType : std::uint8_t {
    VESK_VENDOR_SPECIFIC_ADDITIONAL_CONDITION_TYPES(VESK_ENUMERATOR)
};
enum class TripleQScanType : std::uint8_t { VESK_TRIPLE_Q_SCAN_TYPES(VESK_ENUMERATOR) };
#undef VESK_ENUMERATOR

// One enumeration class: its name, whether it is a bit-flag class, and its members in
// definition order. Which Python module holds the class is the bindings' business.
struct EnumClass {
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

// The enumerations of the file format and the public ones, each in definition order.
inline constexpr std::array<const EnumClass*, 4> kFormatEnums = {
    &kVeskSymbols, &kDetectorTypes, &kVendorSpecificAdditionalConditionTypes, &kTripleQScanTypes};
inline constexpr std::array<const EnumClass*, 6> kPublicEnums = {
    &kCompoundTypes,     &kInstrumentManufacturers, &kPolarityTypes,
    &kQuanAnalysisTypes, &kSpectrumTypes,           &kAnalysisTypes};

// Checked conversion of a stored integer into a member: returns the member's value (see
// EnumClass::lookup) and throws EnumValueError (the Python enumeration's own ValueError) when
// the class does not admit the value.
std::int64_t check_enum_value(const EnumClass& cls, std::int64_t value);

// check_enum_value(kVeskSymbols, value) as a member: every block read looks up a few symbols.
[[nodiscard]] VeskSymbol to_vesk_symbol(std::int64_t value);

}  // namespace vesk::format
