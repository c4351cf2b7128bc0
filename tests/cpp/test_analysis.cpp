// The analysis layer: the two index blocks read from bytes, and the acquisition conditions
// built, compared and grouped from plain records.
#include <gtest/gtest.h>
#include <zstd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/function_index_block.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "errors.hpp"
#include "format/enums.hpp"
#include "io/reader.hpp"
#include "temp_file.hpp"

namespace {

using vesk::FormatError;
using vesk::format::VeskSymbol;
using vesk::records::RangeValue;
namespace analysis = vesk::analysis;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// ---- tagged values as the file stores them

struct Bytes {
    std::vector<std::uint8_t> data;

    Bytes& byte(std::uint8_t b) {
        data.push_back(b);
        return *this;
    }
    Bytes& little_endian(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    Bytes& marker(VeskSymbol symbol) {
        const auto v = static_cast<unsigned>(symbol);
        return byte(static_cast<std::uint8_t>(0x80 | (v >> 8))).byte(v & 0xFF);
    }
    Bytes& uint16(std::uint16_t v) { return byte(0xC1).little_endian(v, 2); }
    Bytes& uint32(std::uint32_t v) { return byte(0xC3).little_endian(v, 4); }
    Bytes& int32(std::int32_t v) {
        return byte(0xC2).little_endian(static_cast<std::uint32_t>(v), 4);
    }
    Bytes& boolean(bool v) { return byte(v ? 0x3F : 0x3E); }
    Bytes& float64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return byte(0xC7).little_endian(bits, 8);
    }
    Bytes& int64_array(const std::vector<std::vector<std::int64_t>>& segments) {
        byte(0xE4).byte(static_cast<std::uint8_t>(segments.size()));
        for (const auto& segment : segments) {
            int32(static_cast<std::int32_t>(8 * segment.size()));
            for (const std::int64_t v : segment) {
                little_endian(static_cast<std::uint64_t>(v), 8);
            }
        }
        return *this;
    }
    Bytes& compressed(const Bytes& content) {
        std::vector<std::uint8_t> frame(ZSTD_compressBound(content.data.size()));
        frame.resize(
            ZSTD_compress(frame.data(), frame.size(), content.data.data(), content.data.size(), 1));
        int32(static_cast<std::int32_t>(frame.size()));
        data.insert(data.end(), frame.begin(), frame.end());
        return *this;
    }
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

// One spectrum description record, with a retention time when given.
Bytes spectrum_description(std::optional<double> retention_time = std::nullopt) {
    Bytes b;
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM_DESCRIPTION);
    if (retention_time) {
        b.byte(4).float64(*retention_time);
    }
    return std::move(b.boolean(false).marker(VeskSymbol::END_OF_SPECTRUM_DESCRIPTION));
}

Bytes descriptions(int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
        b.append(spectrum_description(10.0 * i));
    }
    return b;
}

// Padding in front, so the block does not start at offset 0.
constexpr std::int64_t kBlockAt = 7;

Bytes padded() {
    Bytes b;
    b.data.assign(kBlockAt, 0);
    return b;
}

Bytes spectrum_index_block(std::uint32_t count, const std::vector<std::vector<std::int64_t>>& pos,
                           const std::optional<std::vector<std::vector<std::int64_t>>>& profile,
                           const Bytes& records) {
    Bytes b = padded();
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM_INDEX_BLOCK).uint32(count).boolean(profile.has_value());
    b.int64_array(pos);
    if (profile) {
        b.int64_array(*profile);
    }
    return std::move(b.compressed(records).marker(VeskSymbol::END_OF_SPECTRUM_INDEX_BLOCK));
}

struct OpenFile {
    explicit OpenFile(const Bytes& bytes)
        : file(bytes.data), reader(vesk::io::FileSource(file.path())) {
        reader.set_version(3, 6, 0);
    }
    vesk_test::TempFile file;
    vesk::io::Reader reader;
};

std::string failure_of(const Bytes& bytes) {
    OpenFile f(bytes);
    try {
        (void)analysis::read_spectrum_index_block(f.reader, kBlockAt);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "";
}

TEST(SpectrumIndexBlock, PositionsCountFromTheByteAfterTheBeginMarker) {
    const Bytes bytes =
        spectrum_index_block(2, {{10}, {20, 99}}, {{{30, 40, 50}}}, descriptions(2));
    OpenFile f(bytes);
    const auto block = analysis::read_spectrum_index_block(f.reader, kBlockAt);
    const std::int64_t origin = kBlockAt + 2;
    ASSERT_EQ(block.entries.size(), 2u);
    EXPECT_TRUE(block.has_profile);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& e = block.entries[i];
        EXPECT_EQ(e.position, origin + 10 * static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(e.profile_position, origin + 30 + 10 * static_cast<std::int64_t>(i));
        EXPECT_EQ(e.spectrum_description->index, static_cast<std::int64_t>(i));
        EXPECT_EQ(e.spectrum_description->retention_time, 10.0 * static_cast<double>(i));
    }
    // The cursor stands right after the end marker.
    EXPECT_EQ(f.reader.absolute_position(), static_cast<std::int64_t>(bytes.data.size()));
}

TEST(SpectrumIndexBlock, WithoutProfileFlagOrSpectra) {
    OpenFile f(spectrum_index_block(1, {{5}}, std::nullopt, descriptions(1)));
    const auto block = analysis::read_spectrum_index_block(f.reader, kBlockAt);
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_FALSE(block.has_profile);
    EXPECT_EQ(block.entries[0].profile_position, 0);

    OpenFile empty(spectrum_index_block(0, {}, std::nullopt, Bytes{}));
    EXPECT_TRUE(analysis::read_spectrum_index_block(empty.reader, kBlockAt).entries.empty());
}

TEST(SpectrumIndexBlock, ShortPositionArraysFailWhereTheMissingValueIsNeeded) {
    // A count of four thousand million over three positions fails at the fourth spectrum,
    // without sizing anything by the count.
    EXPECT_EQ(
        failure_of(spectrum_index_block(4000000000u, {{1, 2, 3}}, std::nullopt, descriptions(3))),
        "Spectrum position array is shorter than the spectrum count. Value = 3");
    // The profile array is needed only after every description was read: a broken second
    // description is met first.
    EXPECT_EQ(failure_of(spectrum_index_block(2, {{1, 2}}, {{{1}}}, descriptions(2))),
              "Profile position array is shorter than the spectrum count. Value = 1");
    Bytes broken = descriptions(1);
    broken.marker(VeskSymbol::BEGIN_OF_SPECTRUM);
    EXPECT_EQ(failure_of(spectrum_index_block(2, {{1, 2}}, {{{1}}}, broken)), "Vesk symbol error");
    // Offsets at the ends of int64 stay positions outside the file instead of overflowing.
    OpenFile f(spectrum_index_block(1, {{std::numeric_limits<std::int64_t>::max()}}, std::nullopt,
                                    descriptions(1)));
    EXPECT_EQ(analysis::read_spectrum_index_block(f.reader, kBlockAt).entries[0].position,
              std::numeric_limits<std::int64_t>::max());
}

// One function description record: a qualitative or quantitative one with a detector type.
Bytes function_description(bool is_qual, std::optional<std::uint8_t> detector) {
    Bytes b;
    b.marker(VeskSymbol::BEGIN_OF_FUNCTION_DESCRIPTION).boolean(is_qual);
    if (detector) {
        b.byte(is_qual ? 2 : 10).byte(*detector);
    }
    return std::move(b.marker(VeskSymbol::END_OF_FUNCTION_DESCRIPTION));
}

Bytes function_index_block(std::uint32_t count, bool wide_count,
                           const std::vector<std::int64_t>& offsets, const Bytes& records) {
    Bytes b = padded();
    b.marker(VeskSymbol::BEGIN_OF_FUNCTION_INDEX_BLOCK);
    if (wide_count) {
        b.uint32(count);
    } else {
        b.uint16(static_cast<std::uint16_t>(count));
    }
    b.int64_array({offsets});
    return std::move(b.compressed(records).marker(VeskSymbol::END_OF_FUNCTION_INDEX_BLOCK));
}

TEST(FunctionIndexBlock, FilesEachFunctionByItsKindAndDetector) {
    using analysis::FunctionKind;
    Bytes records;
    records
        .append(function_description(false, 1))  // quantitative MS
        .append(function_description(true, 1))   // qualitative MS
        .append(function_description(true, 2))   // DAD
        .append(function_description(true, std::nullopt))
        .append(function_description(false, 3))  // analog
        .append(function_description(false, std::nullopt));
    for (const bool wide : {false, true}) {
        OpenFile f(function_index_block(6, wide, {0, 1, 2, 3, 4, 5, 6}, records));
        const auto block = analysis::read_function_index_block(f.reader, kBlockAt);
        ASSERT_EQ(block.functions.size(), 6u);
        const std::vector<FunctionKind> expected = {FunctionKind::Quan,   FunctionKind::Qual,
                                                    FunctionKind::Dad,    FunctionKind::Dad,
                                                    FunctionKind::Analog, FunctionKind::Analog};
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(analysis::kind_of(*block.functions[i].function_description), expected[i]);
            EXPECT_EQ(block.functions[i].position, kBlockAt + 2 + static_cast<std::int64_t>(i));
        }
    }
    OpenFile f(function_index_block(3, false, {0, 1}, records));
    try {
        (void)analysis::read_function_index_block(f.reader, kBlockAt);
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(),
                     "Function offset array is shorter than the function count. Value = 2");
    }
}

// ---- acquisition conditions

using analysis::AdditionalKind;
using analysis::Condition;
using vesk::records::SpectrumDescription;
using vesk::structure::SpectrumIndexEntry;

struct Spec {
    std::optional<std::uint16_t> ms_level;
    std::int64_t polarity = 0;
    std::optional<double> collision_energy;
};

std::vector<SpectrumIndexEntry> spectra_of(const std::vector<Spec>& specs) {
    std::vector<SpectrumIndexEntry> spectra;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        SpectrumIndexEntry e;
        e.spectrum_description->index = static_cast<std::int64_t>(i);
        e.spectrum_description->ms_level = specs[i].ms_level;
        e.spectrum_description->polarity = specs[i].polarity;
        e.spectrum_description->collision_energy = specs[i].collision_energy;
        spectra.push_back(std::move(e));
    }
    return spectra;
}

constexpr std::int64_t kPositive = 1;
constexpr std::int64_t kNegative = 2;

analysis::ConditionGroups derived(const std::vector<Spec>& specs) {
    return analysis::group_conditions(vesk::records::QualDescription{}, spectra_of(specs));
}

TEST(ConditionGroups, DerivedConditionsMergeEqualValuesInOrderOfFirstAppearance) {
    const auto g = derived({{2, kPositive, 25.0}, {1, kPositive, {}}, {2, kPositive, 25.0}});
    EXPECT_FALSE(g.stored);
    ASSERT_EQ(g.values.size(), 2u);
    EXPECT_EQ(g.values[0].ms_level, 2);
    EXPECT_EQ(g.spectrum_class, (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(g.first_spectrum, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(g.unique_order, (std::vector<std::int32_t>{1, 0}));  // MS1 first
}

TEST(ConditionGroups, SortByLevelPolarityThenEnergyWithAbsentFirstAndNanLast) {
    EXPECT_EQ(derived({{2, kNegative, {}}, {2, kPositive, 10.0}, {2, kPositive, {}}, {1, 0, {}}})
                  .unique_order,
              (std::vector<std::int32_t>{3, 2, 1, 0}));
    // NaN is unequal to itself, so each NaN energy is a class of its own; -0.0 equals 0.0.
    const auto g = derived({{1, 0, kNan},
                            {1, 0, 5.0},
                            {1, 0, {}},
                            {1, 0, kNan},
                            {1, 0, -0.0},
                            {1, 0, 0.0},
                            {1, 0, -1.0}});
    EXPECT_EQ(g.spectrum_class, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 4, 5}));
    EXPECT_EQ(g.unique_order, (std::vector<std::int32_t>{2, 5, 4, 1, 0, 3}));
}

TEST(ConditionGroups, StoredConditionsAreIndexedNeverMerged) {
    vesk::records::QualDescription q;
    q.unique_acquisition_condition_list.emplace();
    for (int k = 0; k < 2; ++k) {
        q.unique_acquisition_condition_list->push_back(
            std::make_shared<vesk::records::AcquisitionCondition>());
    }
    auto with_indices = [](const std::vector<std::int32_t>& indices) {
        auto spectra = spectra_of(std::vector<Spec>(indices.size()));
        for (std::size_t i = 0; i < indices.size(); ++i) {
            spectra[i].spectrum_description->acquisition_condition_index = indices[i];
        }
        return spectra;
    };
    const auto g = analysis::group_conditions(q, with_indices({1, 0, 1, -1, -2}));
    EXPECT_TRUE(g.stored);
    EXPECT_EQ(g.values.size(), 2u);  // equal values stay two classes
    EXPECT_EQ(g.spectrum_class, (std::vector<std::int32_t>{1, 0, 1, 1, 0}));
    EXPECT_EQ(g.unique_order, (std::vector<std::int32_t>{0, 1}));

    const std::string prefix = "Acquisition condition index is out of range. Value = ";
    for (const std::int32_t bad : {2, -3}) {
        try {
            (void)analysis::group_conditions(q, with_indices({0, bad}));
            FAIL() << bad;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.what(), prefix + std::to_string(bad));
        }
    }
    q.unique_acquisition_condition_list->clear();
    EXPECT_TRUE(analysis::group_conditions(q, {}).values.empty());
    EXPECT_THROW((void)analysis::group_conditions(q, with_indices({0})), FormatError);
}

TEST(Conditions, FromSpectrumDescription) {
    SpectrumDescription d;
    Condition c = analysis::condition_from_spectrum(d);
    EXPECT_EQ(c.ms_level, 1);
    EXPECT_EQ(c.polarity, 0);
    EXPECT_EQ(c.original_measured_spectrum_type, 4);  // UNKNOWN without the flag
    EXPECT_TRUE(c.additional_conditions.empty());
    d.ms_level = 0;
    d.is_profile_spectrum_measured = true;
    c = analysis::condition_from_spectrum(d);
    EXPECT_EQ(c.ms_level, 0);
    EXPECT_EQ(c.original_measured_spectrum_type, 2);
    d.is_profile_spectrum_measured = false;
    EXPECT_EQ(analysis::condition_from_spectrum(d).original_measured_spectrum_type, 1);

    // The first key present chooses the vendor; an absent cone voltage gives it no value.
    struct Case {
        std::vector<std::string> keys;
        std::optional<double> cone_voltage;
        std::optional<AdditionalKind> kind;
    };
    const std::vector<Case> cases = {
        {{"ConeVoltage", "FragmentorVoltage"}, 20.0, AdditionalKind::AgilentMassHunter},
        {{"In-SourceCID", "ConeVoltage"}, 12.5, AdditionalKind::ThermoFisherRawFileReader},
        {{"ConeVoltage"}, std::nullopt, AdditionalKind::WatersMassLynx},
        {{"Other"}, 30.0, std::nullopt},
        {{}, 30.0, std::nullopt},
    };
    for (const Case& k : cases) {
        SpectrumDescription s;
        s.cone_voltage = k.cone_voltage;
        for (const auto& key : k.keys) {
            s.supplemental_properties.set(key, "1");
        }
        const Condition got = analysis::condition_from_spectrum(s);
        ASSERT_EQ(got.additional_conditions.size(), k.kind ? 1u : 0u) << k.keys.size();
        if (k.kind) {
            EXPECT_EQ(got.additional_conditions[0].kind, *k.kind);
            EXPECT_EQ(got.additional_conditions[0].voltage, k.cone_voltage);
            EXPECT_FALSE(got.additional_conditions[0].number.has_value());
        }
    }
}

TEST(Conditions, FromStoredConditionWithAndWithoutItsCore) {
    using vesk::records::AcquisitionCondition;
    using vesk::records::AcquisitionCoreCondition;
    AcquisitionCondition stored;
    stored.precursor_value = 500.25;
    stored.precursor_range = RangeValue::from_bounds(501.0, 499.0);
    Condition c = analysis::condition_from_stored(stored);  // never linked
    EXPECT_EQ(c.ms_level, 1);
    EXPECT_EQ(c.polarity, 0);
    EXPECT_EQ(c.original_measured_spectrum_type, 0);
    EXPECT_FALSE(c.collision_energy.has_value());
    EXPECT_FALSE(c.mass_range.has_value());
    EXPECT_EQ(c.precursor_value, 500.25);
    EXPECT_EQ(c.precursor_range->min(), 499.0);

    auto core = std::make_shared<AcquisitionCoreCondition>();
    core->polarity = kNegative;
    core->collision_energy = 25.0;
    core->original_measured_spectrum_type = 3;
    core->vendor_specific_additional_condition =
        std::make_shared<vesk::records::VendorSpecificAdditionalCondition>();
    core->vendor_specific_additional_condition->type = 3;  // ThermoFisher
    core->vendor_specific_additional_condition->cone_voltage = 12.0;
    core->vendor_specific_additional_condition->original_id = 7;
    core->vendor_specific_additional_condition->scan_info_string = "F1";
    core->triple_q_scan_condition = std::make_shared<vesk::records::TripleQScanCondition>();
    core->triple_q_scan_condition->type = 1;  // product ion
    core->triple_q_scan_condition->target_mz = 184.07;
    core->triple_q_scan_condition->q1_range = RangeValue::from_bounds(1, 2);
    core->triple_q_scan_condition->q3_range = RangeValue::from_bounds(3, 4);
    stored.internal_acquisition_core_condition = core;
    c = analysis::condition_from_stored(stored);
    EXPECT_EQ(c.ms_level, 1);
    EXPECT_EQ(c.polarity, kNegative);
    EXPECT_EQ(c.collision_energy, 25.0);
    EXPECT_EQ(c.original_measured_spectrum_type, 3);
    ASSERT_EQ(c.additional_conditions.size(), 2u);
    const auto& vendor = c.additional_conditions[0];
    EXPECT_EQ(vendor.kind, AdditionalKind::ThermoFisherRawFileReader);
    EXPECT_EQ(vendor.voltage, 12.0);
    EXPECT_EQ(vendor.scan_filter, "F1");
    EXPECT_FALSE(vendor.number.has_value());  // Thermo keeps no number
    const auto& scan = c.additional_conditions[1];
    EXPECT_EQ(scan.kind, AdditionalKind::ProductIonScan);
    EXPECT_EQ(scan.mz, 184.07);
    EXPECT_FALSE(scan.q1_range.has_value());
    EXPECT_EQ(scan.q3_range->max(), 4.0);

    // A vendor record without a type adds nothing; the scan record beside it still counts.
    core->vendor_specific_additional_condition->type.reset();
    c = analysis::condition_from_stored(stored);
    ASSERT_EQ(c.additional_conditions.size(), 1u);
    EXPECT_EQ(c.additional_conditions[0].kind, AdditionalKind::ProductIonScan);
}

TEST(Conditions, EachStoredTypeNamesItsClassAndTheFieldsItKeeps) {
    struct VendorCase {
        std::int64_t type;
        AdditionalKind kind;
        bool number;
        bool voltage;
    };
    for (const VendorCase& k :
         std::vector<VendorCase>{{0, AdditionalKind::AgilentMassHunter, false, true},
                                 {1, AdditionalKind::SciexAnalyst, true, true},
                                 {2, AdditionalKind::ShimadzuIoModule, true, false},
                                 {3, AdditionalKind::ThermoFisherRawFileReader, false, true},
                                 {4, AdditionalKind::WatersMassLynx, true, true}}) {
        vesk::records::VendorSpecificAdditionalCondition r;
        r.type = k.type;
        r.original_id = 2;
        r.cone_voltage = 30.0;
        r.scan_info_string = "F";
        const auto c = analysis::vendor_from_record(r);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->kind, k.kind);
        EXPECT_EQ(c->number.has_value(), k.number) << k.type;
        EXPECT_EQ(c->voltage.has_value(), k.voltage) << k.type;
        EXPECT_EQ(c->scan_filter.has_value(), k.type == 3) << k.type;
    }
    struct ScanCase {
        std::int64_t type;
        AdditionalKind kind;
        bool q1;
        bool q3;
    };
    for (const ScanCase& k :
         std::vector<ScanCase>{{0, AdditionalKind::PrecursorIonScan, true, false},
                               {1, AdditionalKind::ProductIonScan, false, true},
                               {2, AdditionalKind::NeutralLossScan, true, true},
                               {3, AdditionalKind::NeutralGainScan, true, true}}) {
        vesk::records::TripleQScanCondition r;
        r.type = k.type;
        r.target_mz = 98.0;
        r.q1_range = RangeValue::from_bounds(100, 800);
        r.q3_range = RangeValue::from_bounds(2, 702);
        const auto c = analysis::scan_from_record(r);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->kind, k.kind);
        EXPECT_EQ(c->mz, 98.0);
        EXPECT_EQ(c->q1_range.has_value(), k.q1) << k.type;
        EXPECT_EQ(c->q3_range.has_value(), k.q3) << k.type;
    }
    EXPECT_FALSE(analysis::scan_from_record({}).has_value());
    EXPECT_FALSE(analysis::vendor_from_record({}).has_value());
}

TEST(Conditions, EqualityComparesTheKindsHashedFieldsWithNotEqual) {
    analysis::AdditionalCondition thermo_a{
        AdditionalKind::ThermoFisherRawFileReader, {}, 12.0, "F1", {}, {}, {}};
    analysis::AdditionalCondition thermo_b = thermo_a;
    thermo_b.scan_filter = "F2";
    EXPECT_TRUE(analysis::equal(thermo_a, thermo_b));
    analysis::AdditionalCondition waters_1{AdditionalKind::WatersMassLynx, 1, 30.0, {}, {}, {}, {}};
    analysis::AdditionalCondition waters_2 = waters_1;
    waters_2.number = 2;
    EXPECT_FALSE(analysis::equal(waters_1, waters_2));
    analysis::AdditionalCondition agilent{
        AdditionalKind::AgilentMassHunter, {}, 30.0, {}, {}, {}, {}};
    EXPECT_FALSE(analysis::equal(
        agilent, analysis::vendor_from_voltage(AdditionalKind::WatersMassLynx, 30.0)));
    analysis::AdditionalCondition loss{AdditionalKind::NeutralLossScan,   {}, {}, {}, 98.0,
                                       RangeValue::from_bounds(800, 100), {}};
    analysis::AdditionalCondition loss_swapped = loss;
    loss_swapped.q1_range = RangeValue::from_bounds(100, 800);
    EXPECT_TRUE(analysis::equal(loss, loss_swapped));
    loss_swapped.q3_range = RangeValue::from_bounds(2, 702);
    EXPECT_FALSE(analysis::equal(loss, loss_swapped));

    Condition a;
    a.ms_level = 2;
    a.collision_energy = -0.0;
    Condition b = a;
    b.collision_energy = 0.0;
    EXPECT_TRUE(analysis::equal(a, b));
    b.collision_energy.reset();
    EXPECT_FALSE(analysis::equal(a, b));
    a.collision_energy = kNan;
    EXPECT_FALSE(analysis::equal(a, a));
    a.collision_energy = 1.0;
    b = a;
    a.additional_conditions = {agilent, waters_1};
    b.additional_conditions = {waters_1, agilent};
    EXPECT_FALSE(analysis::equal(a, b));  // lists compare in order
    b.additional_conditions = {agilent, waters_1};
    EXPECT_TRUE(analysis::equal(a, b));
    b.additional_conditions.pop_back();
    EXPECT_FALSE(analysis::equal(a, b));
}

}  // namespace
