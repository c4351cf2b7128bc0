// The core's enumeration lookup must accept exactly what the Python class's own lookup accepts,
// and name the member it returns: the readers decide from it whether a stored value raises.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "errors.hpp"
#include "format/enums.hpp"

namespace {

using vesk::format::EnumClass;

struct LookupCase {
    const EnumClass* cls;
    std::int64_t value;
    std::optional<std::int64_t> member;  // nullopt: the lookup raises ValueError
};

// Expectations taken from the interpreter's enum module (Flag with the strict boundary).
const LookupCase kCases[] = {
    {&vesk::format::kPolarityTypes, 3, 3},
    {&vesk::format::kPolarityTypes, 4, std::nullopt},
    {&vesk::format::kPolarityTypes, -1, 3},
    {&vesk::format::kPolarityTypes, -4, 0},
    {&vesk::format::kPolarityTypes, -5, std::nullopt},
    // ALL (255) widens the class to eight bits, but only SRM and SIM are flag bits.
    {&vesk::format::kQuanAnalysisTypes, 255, 255},
    {&vesk::format::kQuanAnalysisTypes, 3, 3},
    {&vesk::format::kQuanAnalysisTypes, 4, std::nullopt},
    {&vesk::format::kQuanAnalysisTypes, 256, std::nullopt},
    {&vesk::format::kQuanAnalysisTypes, -1, std::nullopt},
    {&vesk::format::kQuanAnalysisTypes, -253, 3},
    {&vesk::format::kQuanAnalysisTypes, -256, 0},
    {&vesk::format::kQuanAnalysisTypes, -257, std::nullopt},
    {&vesk::format::kSpectrumTypes, 5, 5},
    {&vesk::format::kSpectrumTypes, 7, 7},
    {&vesk::format::kSpectrumTypes, 8, std::nullopt},
    {&vesk::format::kSpectrumTypes, -3, 5},
    {&vesk::format::kSpectrumTypes, -9, std::nullopt},
    {&vesk::format::kAnalysisTypes, 15, 15},
    {&vesk::format::kAnalysisTypes, 16, std::nullopt},
    {&vesk::format::kAnalysisTypes, -16, 0},
    {&vesk::format::kCompoundTypes, 4, std::nullopt},
    {&vesk::format::kInstrumentManufacturers, 7, 7},
    {&vesk::format::kInstrumentManufacturers, 8, std::nullopt},
    {&vesk::format::kInstrumentManufacturers, -1, std::nullopt},
    {&vesk::format::kVeskSymbols, 56, 56},
    {&vesk::format::kVeskSymbols, 44, std::nullopt},
    {&vesk::format::kVeskSymbols, 57, std::nullopt},
    {&vesk::format::kVeskSymbols, -1, std::nullopt},
    {&vesk::format::kDetectorTypes, 4, std::nullopt},
    {&vesk::format::kVendorSpecificAdditionalConditionTypes, 5, std::nullopt},
    {&vesk::format::kTripleQScanTypes, 3, 3},
    {&vesk::format::kTripleQScanTypes, INT64_MIN, std::nullopt},
    {&vesk::format::kAnalysisTypes, INT64_MAX, std::nullopt},
};

TEST(EnumLookup, MatchesTheInterpretersLookup) {
    for (const LookupCase& c : kCases) {
        SCOPED_TRACE(std::string(c.cls->name) + "(" + std::to_string(c.value) + ")");
        EXPECT_EQ(c.cls->lookup(c.value), c.member);
        if (c.member) {
            EXPECT_EQ(vesk::format::check_enum_value(*c.cls, c.value), *c.member);
        } else {
            EXPECT_THROW((void)vesk::format::check_enum_value(*c.cls, c.value),
                         vesk::EnumValueError);
        }
    }
}

TEST(EnumLookup, ErrorCarriesClassAndRawValue) {
    try {
        (void)vesk::format::check_enum_value(vesk::format::kVeskSymbols, 44);
        FAIL();
    } catch (const vesk::EnumValueError& e) {
        // The binding looks the value up in the Python class, which words the error.
        EXPECT_EQ(e.enum_class, &vesk::format::kVeskSymbols);
        EXPECT_EQ(e.value, 44);
    }
}

}  // namespace
