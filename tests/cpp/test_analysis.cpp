// The analysis layer: the two index blocks read from bytes, the acquisition conditions built,
// compared and grouped from plain records, and the chromatograms over decoded spectra.
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/dad_chromatograms.hpp"
#include "analysis/function_index_block.hpp"
#include "analysis/multiple_xic.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "blocks/emit.hpp"
#include "blocks/gathering.hpp"
#include "blocks/window_sums.hpp"
#include "errors.hpp"
#include "format/enums.hpp"
#include "format/tagged_values.hpp"
#include "io/memory_source.hpp"
#include "testing/reference.hpp"

namespace {

using vesk::FormatError;
using vesk::format::VeskSymbol;
using vesk::records::RangeValue;
namespace analysis = vesk::analysis;

// Compares unequal to everything, itself included, so the tests below use it both as a stored
// value and as a window bound.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// ---- tagged values as the file stores them

struct Bytes {
    // Grows at the end only, so its size at any moment is the offset at which the next item will
    // start.
    std::vector<std::uint8_t> data;

    // Like the other writers it returns the object itself, so that a record can be written as one
    // chain in file order.
    Bytes& byte(std::uint8_t b) {
        data.push_back(b);
        return *this;
    }
    // Writes the lowest byte first and drops what lies above `width` bytes: 0x1234 with a width of
    // 2 gives 34 12.
    Bytes& little_endian(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            data.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    // A marker is two bytes, high part first, with the top bit of the first byte set: a symbol of
    // value 0x0123 gives 81 23. These two bytes are why the position checks below add 2 to the
    // block's start.
    Bytes& marker(VeskSymbol symbol) {
        const auto v = static_cast<unsigned>(symbol);
        return byte(static_cast<std::uint8_t>(0x80 | (v >> 8))).byte(v & 0xFF);
    }
    Bytes& uint16(std::uint16_t v) { return byte(0xC1).little_endian(v, 2); }
    Bytes& uint32(std::uint32_t v) { return byte(0xC3).little_endian(v, 4); }
    // A tag byte and then the two's complement bits, so -1 becomes C2 FF FF FF FF.
    Bytes& int32(std::int32_t v) {
        return byte(0xC2).little_endian(static_cast<std::uint32_t>(v), 4);
    }
    // The tag carries the value itself; no payload byte follows.
    Bytes& boolean(bool v) { return byte(v ? 0x3F : 0x3E); }
    // An untagged float32, as the point arrays hold them.
    Bytes& raw_float32(double v) {
        // Narrowing comes first, so the reader gives back the same number only when a float32 can
        // hold it. The whole and half numbers used in the points here pass unchanged.
        const auto f = static_cast<float>(v);
        std::uint32_t u = 0;
        std::memcpy(&u, &f, 4);
        return little_endian(u, 4);
    }
    Bytes& float64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, 8);
        return byte(0xC7).little_endian(bits, 8);
    }
    // Writes a tag, the number of segments in one byte (so at most 255), then for each segment its
    // length in bytes as a tagged int32 and its raw values. {{10}, {20, 99}} gives E4 02, then a
    // length of 8 with one value and a length of 16 with two.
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
        // Sized for the worst case first, since the compressed size is not known before; the
        // resize below cuts the frame to the bytes that were written.
        std::vector<std::uint8_t> frame(ZSTD_compressBound(content.data.size()));
        frame.resize(
            ZSTD_compress(frame.data(), frame.size(), content.data.data(), content.data.size(), 1));
        // The length in front counts the compressed bytes, not the content.
        int32(static_cast<std::int32_t>(frame.size()));
        data.insert(data.end(), frame.begin(), frame.end());
        return *this;
    }
    // Joins raw bytes without a tag or a length, so records simply follow one another.
    Bytes& append(const Bytes& other) {
        data.insert(data.end(), other.data.begin(), other.data.end());
        return *this;
    }
};

// One spectrum description record, with a retention time when given.
Bytes spectrum_description(std::optional<double> retention_time = std::nullopt) {
    Bytes b;
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM_DESCRIPTION);
    // Key 4 stands in front of the retention time; without a time neither key nor value is
    // written, which is how a record says that it has none.
    if (retention_time) {
        b.byte(4).float64(*retention_time);
    }
    // The chain ends in a reference to `b`, so without the move the return would copy the bytes.
    return std::move(b.boolean(false).marker(VeskSymbol::END_OF_SPECTRUM_DESCRIPTION));
}

// Retention times run 0.0, 10.0, 20.0 and so on, so a test can tell from the time which record it
// got.
Bytes descriptions(int n) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
        b.append(spectrum_description(10.0 * i));
    }
    return b;
}

// Padding in front, so the block does not start at offset 0.
constexpr std::int64_t kBlockAt = 7;

// With 7 bytes in front, a reader that took offsets from the start of the file instead of from the
// block would give positions that the tests reject.
Bytes padded() {
    Bytes b;
    b.data.assign(kBlockAt, 0);
    return b;
}

// Lays out the marker, the count, the profile flag, the positions, the profile positions when
// given, the compressed records and the end marker. The count is passed apart from the arrays and
// records, so a test can make them disagree.
Bytes spectrum_index_block(std::uint32_t count, const std::vector<std::vector<std::int64_t>>& pos,
                           const std::optional<std::vector<std::vector<std::int64_t>>>& profile,
                           const Bytes& records) {
    Bytes b = padded();
    // The flag follows from whether a profile array was given at all; an array without values
    // would still set it.
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM_INDEX_BLOCK).uint32(count).boolean(profile.has_value());
    b.int64_array(pos);
    if (profile) {
        b.int64_array(*profile);
    }
    return std::move(b.compressed(records).marker(VeskSymbol::END_OF_SPECTRUM_INDEX_BLOCK));
}

// Holds the bytes together with a reader over them, ready to read blocks from.
struct OpenFile {
    explicit OpenFile(const Bytes& bytes) : data(bytes.data), reader(vesk::io::MemorySource(data)) {
        // The test bytes carry no file version, so it is set by hand before a block is read.
        reader.set_version(3, 6, 0);
    }
    // Must stay declared before `reader`: members are initialised in the order of declaration, and
    // the reader's source is built from this one.
    std::vector<std::uint8_t> data;
    vesk::format::TaggedReader reader;
};

// Gives the message of the FormatError, or an empty text when the block reads without one. Another
// kind of exception is not caught and fails the test that called.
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
    // The positions come in two segments that are read as one run 10, 20, 99. Both arrays hold one
    // value more than the two spectra need, and the surplus 99 and 50 must do no harm.
    const Bytes bytes =
        spectrum_index_block(2, {{10}, {20, 99}}, {{{30, 40, 50}}}, descriptions(2));
    OpenFile f(bytes);
    const auto block = analysis::read_spectrum_index_block(f.reader, kBlockAt);
    // The block starts at 7 and its marker takes 2 bytes, so offsets count from 9: the spectra
    // stand at 19 and 29, their profiles at 39 and 49.
    const std::int64_t origin = kBlockAt + 2;
    ASSERT_EQ(block.entries.size(), 2u);
    EXPECT_TRUE(block.has_profile);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& e = block.entries[i];
        EXPECT_EQ(e.position, origin + 10 * static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(e.profile_position, origin + 30 + 10 * static_cast<std::int64_t>(i));
        // The records written here hold no index; the reader numbers them in the order in which
        // they come.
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
    // Without the flag no profile array is read, and the profile position stays 0.
    EXPECT_EQ(block.entries[0].profile_position, 0);

    // A count of zero still has a position array of no segments and a compressed frame of no
    // content, and both must read without an error.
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
    // This block has two faults, a wrong marker where the second description should begin and a
    // profile array one value short. The message shows which of them is met first.
    Bytes broken = descriptions(1);
    broken.marker(VeskSymbol::BEGIN_OF_SPECTRUM);
    EXPECT_EQ(failure_of(spectrum_index_block(2, {{1, 2}}, {{{1}}}, broken)), "Vesk symbol error");
    // Offsets at the ends of int64 stay positions outside the file instead of overflowing.
    OpenFile f(spectrum_index_block(1, {{std::numeric_limits<std::int64_t>::max()}}, std::nullopt,
                                    descriptions(1)));
    // The offset is added to the origin 9, and that sum has no int64 value, so the position is
    // expected to stay at the largest one.
    EXPECT_EQ(analysis::read_spectrum_index_block(f.reader, kBlockAt).entries[0].position,
              std::numeric_limits<std::int64_t>::max());
}

// One function description record: a qualitative or quantitative one with a detector type.
Bytes function_description(bool is_qual, std::optional<std::uint8_t> detector) {
    Bytes b;
    b.marker(VeskSymbol::BEGIN_OF_FUNCTION_DESCRIPTION).boolean(is_qual);
    if (detector) {
        // The detector type has its own key in each kind of record, 2 in a qualitative one and 10
        // in a quantitative one. Without a detector nothing is written.
        b.byte(is_qual ? 2 : 10).byte(*detector);
    }
    return std::move(b.marker(VeskSymbol::END_OF_FUNCTION_DESCRIPTION));
}

// The count can be stored as a uint16 or a uint32, each with its own tag; `wide_count` chooses,
// and the rest of the block is the same.
Bytes function_index_block(std::uint32_t count, bool wide_count,
                           const std::vector<std::int64_t>& offsets, const Bytes& records) {
    Bytes b = padded();
    b.marker(VeskSymbol::BEGIN_OF_FUNCTION_INDEX_BLOCK);
    if (wide_count) {
        b.uint32(count);
    } else {
        b.uint16(static_cast<std::uint16_t>(count));
    }
    // The offsets go into a single segment here; arrays of several segments are covered by the
    // spectrum index tests.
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
    // The same six records are read with both widths of the count, and the results must not
    // differ.
    for (const bool wide : {false, true}) {
        // Seven offsets for six functions: one more than the count is accepted, while fewer fail,
        // as the end of this test shows.
        OpenFile f(function_index_block(6, wide, {0, 1, 2, 3, 4, 5, 6}, records));
        const auto block = analysis::read_function_index_block(f.reader, kBlockAt);
        ASSERT_EQ(block.functions.size(), 6u);
        const std::vector<FunctionKind> expected = {FunctionKind::Quan,   FunctionKind::Qual,
                                                    FunctionKind::Dad,    FunctionKind::Dad,
                                                    FunctionKind::Analog, FunctionKind::Analog};
        for (std::size_t i = 0; i < 6; ++i) {
            // Detector 1 makes a function Quan or Qual according to its flag. Another detector, or
            // none at all, makes a quantitative function Analog and a qualitative one Dad.
            EXPECT_EQ(analysis::kind_of(*block.functions[i].function_description), expected[i]);
            // The offsets 0 to 5 count from the byte after the marker, so the functions stand at 9
            // to 14.
            EXPECT_EQ(block.functions[i].position, kBlockAt + 2 + static_cast<std::int64_t>(i));
        }
    }
    // Three functions but two offsets: the message reports 2, the length of the array, and not the
    // count.
    OpenFile f(function_index_block(3, false, {0, 1}, records));
    try {
        (void)analysis::read_function_index_block(f.reader, kBlockAt);
        // Reached when no exception came, so that a silent success fails the test.
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(),
                     "Function offset array is shorter than the function count. Value = 2");
    }
}

// ---- acquisition conditions

using analysis::AcquisitionCondition;
using analysis::AdditionalKind;
using vesk::records::InternalSpectrumDescription;
using vesk::structure::SpectrumIndex;

// The values that these tests vary for a spectrum. The defaults stand for a spectrum that stores
// no level, no energy and polarity 0.
struct SpectrumValues {
    std::optional<std::uint16_t> ms_level;
    std::int64_t polarity = 0;
    std::optional<double> collision_energy;
};

// Builds index entries without a file behind them; the index follows the place in the list, and
// the positions keep their defaults because nothing is decoded from these entries.
std::vector<SpectrumIndex> spectra_of(const std::vector<SpectrumValues>& specs) {
    std::vector<SpectrumIndex> spectra;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        SpectrumIndex e;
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

// The empty QualDescription has no list of stored conditions, so the grouping must derive its
// classes from the spectra.
analysis::ConditionGroups derived(const std::vector<SpectrumValues>& specs) {
    return vesk::testing::group_conditions(vesk::records::QualDescription{}, spectra_of(specs));
}

TEST(ConditionGroups, DerivedConditionsMergeEqualValuesInOrderOfFirstAppearance) {
    const auto g = derived({{2, kPositive, 25.0}, {1, kPositive, {}}, {2, kPositive, 25.0}});
    EXPECT_FALSE(g.stored);
    // Spectra 0 and 2 are equal and share class 0, and spectrum 1 opens class 1. Class numbers
    // follow first appearance, while `unique_order` lists the same classes sorted: class 1, of
    // level 1, comes before class 0, of level 2.
    ASSERT_EQ(g.values.size(), 2u);
    EXPECT_EQ(g.values[0].ms_level, 2);
    EXPECT_EQ(g.spectrum_class, (std::vector<std::int32_t>{0, 1, 0}));
    EXPECT_EQ(g.first_spectrum, (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(g.unique_order, (std::vector<std::int32_t>{1, 0}));  // MS1 first
}

TEST(ConditionGroups, SortByLevelPolarityThenEnergyWithAbsentFirstAndNanLast) {
    // Four different conditions, so the class numbers are the spectrum numbers. Level 1 puts 3
    // first; within level 2, positive comes before negative, and of the positive ones the absent
    // energy (2) comes before 10.0 (1).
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
    // Seven spectra give six classes: the two NaN energies get classes 0 and 3, and -0.0 and 0.0
    // share class 4.
    EXPECT_EQ(g.spectrum_class, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 4, 5}));
    // By energy the classes run absent (2), -1.0 (5), 0.0 (4), 5.0 (1) and then the two NaN ones,
    // 0 and 3, which keep their order of appearance.
    EXPECT_EQ(g.unique_order, (std::vector<std::int32_t>{2, 5, 4, 1, 0, 3}));
}

TEST(ConditionGroups, StoredConditionsAreIndexedNeverMerged) {
    vesk::records::QualDescription q;
    // From here the list is present, and that alone switches the grouping from derived to stored
    // conditions.
    q.unique_acquisition_condition_list.emplace();
    for (int k = 0; k < 2; ++k) {
        q.unique_acquisition_condition_list->push_back(
            std::make_shared<vesk::records::InternalAcquisitionCondition>());
    }
    // The spectra differ in nothing but the index of their stored condition.
    auto with_indices = [](const std::vector<std::int32_t>& indices) {
        auto spectra = spectra_of(std::vector<SpectrumValues>(indices.size()));
        for (std::size_t i = 0; i < indices.size(); ++i) {
            spectra[i].spectrum_description->acquisition_condition_index = indices[i];
        }
        return spectra;
    };
    // Negative indices count from the end of the list, as in Python: with two conditions -1 means
    // 1 and -2 means 0.
    const auto g = vesk::testing::group_conditions(q, with_indices({1, 0, 1, -1, -2}));
    EXPECT_TRUE(g.stored);
    EXPECT_EQ(g.values.size(), 2u);  // equal values stay two classes
    EXPECT_EQ(g.spectrum_class, (std::vector<std::int32_t>{1, 0, 1, 1, 0}));
    EXPECT_EQ(g.unique_order, (std::vector<std::int32_t>{0, 1}));

    const std::string prefix = "Acquisition condition index is out of range. Value = ";
    // The first value outside the range on either side: with two conditions the indices -2 to 1
    // are accepted.
    for (const std::int32_t bad : {2, -3}) {
        try {
            (void)vesk::testing::group_conditions(q, with_indices({0, bad}));
            FAIL() << bad;
        } catch (const FormatError& e) {
            EXPECT_EQ(e.what(), prefix + std::to_string(bad));
        }
    }
    // A list that is present but empty still counts as stored. Without spectra that gives no
    // classes, and with one even index 0 is out of range; the grouping does not fall back to
    // deriving conditions.
    q.unique_acquisition_condition_list->clear();
    EXPECT_TRUE(vesk::testing::group_conditions(q, {}).values.empty());
    EXPECT_THROW((void)vesk::testing::group_conditions(q, with_indices({0})), FormatError);
}

TEST(Conditions, FromSpectrumDescription) {
    InternalSpectrumDescription d;
    AcquisitionCondition c = analysis::condition_from_spectrum(d);
    // An absent level is taken as 1, while a stored 0 stays 0, as the check further down shows.
    EXPECT_EQ(c.ms_level, 1);
    EXPECT_EQ(c.polarity, 0);
    EXPECT_EQ(c.original_measured_spectrum_type, 4);  // UNKNOWN without the flag
    EXPECT_TRUE(c.additional_conditions.empty());
    d.ms_level = 0;
    d.is_profile_spectrum_measured = true;
    // The spectrum type follows the flag: 2 when it is true, 1 when it is false and 4 when it is
    // absent.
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
    // In the first case ConeVoltage is set before FragmentorVoltage and the result is still the
    // kind of the latter, so the order of the check decides and not the order in which the
    // properties were added.
    const std::vector<Case> cases = {
        {{"ConeVoltage", "FragmentorVoltage"}, 20.0, AdditionalKind::AgilentMassHunter},
        {{"In-SourceCID", "ConeVoltage"}, 12.5, AdditionalKind::ThermoFisherRawFileReader},
        {{"ConeVoltage"}, std::nullopt, AdditionalKind::WatersMassLynx},
        {{"Other"}, 30.0, std::nullopt},
        {{}, 30.0, std::nullopt},
    };
    for (const Case& k : cases) {
        InternalSpectrumDescription s;
        s.cone_voltage = k.cone_voltage;
        for (const auto& key : k.keys) {
            // The value "1" plays no part in the result: the key chooses the kind, and the voltage
            // comes from `cone_voltage`.
            s.supplemental_properties.set(key, "1");
        }
        const AcquisitionCondition got = analysis::condition_from_spectrum(s);
        // Without a known key there is no additional condition, even when the spectrum has a cone
        // voltage, as in the last two cases.
        ASSERT_EQ(got.additional_conditions.size(), k.kind ? 1u : 0u) << k.keys.size();
        if (k.kind) {
            EXPECT_EQ(got.additional_conditions[0].kind, *k.kind);
            EXPECT_EQ(got.additional_conditions[0].voltage, k.cone_voltage);
            EXPECT_FALSE(got.additional_conditions[0].number.has_value());
        }
    }
}

TEST(Conditions, FromStoredConditionWithAndWithoutItsCore) {
    using vesk::records::InternalAcquisitionCondition;
    using vesk::records::InternalAcquisitionCoreCondition;
    InternalAcquisitionCondition stored;
    stored.precursor_value = 500.25;
    // The bounds are given high first; the range must come out with 499.0 as its minimum.
    stored.precursor_range = RangeValue::from_bounds(501.0, 499.0);
    AcquisitionCondition c = analysis::condition_from_stored(stored);  // never linked
    // Without a core condition the level falls back to 1 and polarity and spectrum type to 0,
    // while the precursor fields, which the outer record holds, are still taken over.
    EXPECT_EQ(c.ms_level, 1);
    EXPECT_EQ(c.polarity, 0);
    EXPECT_EQ(c.original_measured_spectrum_type, 0);
    EXPECT_FALSE(c.collision_energy.has_value());
    EXPECT_FALSE(c.mass_range.has_value());
    EXPECT_EQ(c.precursor_value, 500.25);
    EXPECT_EQ(c.precursor_range->min(), 499.0);

    auto core = std::make_shared<InternalAcquisitionCoreCondition>();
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
    // The record shares the core with the local pointer, so the change made through `core` near
    // the end of this test is seen through `stored` as well.
    stored.internal_acquisition_core_condition = core;
    c = analysis::condition_from_stored(stored);
    // The core sets no level, so this is the same fallback to 1 as without a core.
    EXPECT_EQ(c.ms_level, 1);
    EXPECT_EQ(c.polarity, kNegative);
    EXPECT_EQ(c.collision_energy, 25.0);
    EXPECT_EQ(c.original_measured_spectrum_type, 3);
    // The vendor's condition comes first and the scan condition second. The order matters, since
    // condition lists are compared place by place.
    ASSERT_EQ(c.additional_conditions.size(), 2u);
    const auto& vendor = c.additional_conditions[0];
    EXPECT_EQ(vendor.kind, AdditionalKind::ThermoFisherRawFileReader);
    EXPECT_EQ(vendor.voltage, 12.0);
    EXPECT_EQ(vendor.scan_filter, "F1");
    EXPECT_FALSE(vendor.number.has_value());  // Thermo keeps no number
    const auto& scan = c.additional_conditions[1];
    EXPECT_EQ(scan.kind, AdditionalKind::ProductIonScan);
    EXPECT_EQ(scan.mz, 184.07);
    // The record holds both ranges, but a product ion scan keeps its q3 range and drops q1.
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
        // The record is filled in completely for each type, so a field that is absent from the
        // result was left out because of the type and not for want of a value.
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
        // The scan text is kept for type 3 and dropped for the other four.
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
        // Both ranges are set for each type: a precursor scan keeps q1, a product scan q3, and the
        // neutral loss and gain scans keep both.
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
    // A default record has no type, and without one no condition is made.
    EXPECT_FALSE(analysis::scan_from_record({}).has_value());
    EXPECT_FALSE(analysis::vendor_from_record({}).has_value());
}

TEST(Conditions, EqualityComparesTheKindsHashedFieldsWithNotEqual) {
    // The members in order are kind, number, voltage, scan filter, m/z, q1 range and q3 range.
    analysis::AdditionalCondition thermo_a{
        AdditionalKind::ThermoFisherRawFileReader, {}, 12.0, "F1", {}, {}, {}};
    analysis::AdditionalCondition thermo_b = thermo_a;
    thermo_b.scan_filter = "F2";
    // The scan filter does not take part in the comparison, so two conditions that differ in it
    // alone are equal.
    EXPECT_TRUE(analysis::equal(thermo_a, thermo_b));
    analysis::AdditionalCondition waters_1{AdditionalKind::WatersMassLynx, 1, 30.0, {}, {}, {}, {}};
    analysis::AdditionalCondition waters_2 = waters_1;
    waters_2.number = 2;
    // For this kind the number does take part: 1 and 2 differ although the voltages are the same.
    EXPECT_FALSE(analysis::equal(waters_1, waters_2));
    analysis::AdditionalCondition agilent{
        AdditionalKind::AgilentMassHunter, {}, 30.0, {}, {}, {}, {}};
    // The same voltage under two kinds is unequal, so the kind itself counts.
    EXPECT_FALSE(analysis::equal(
        agilent, analysis::vendor_from_voltage(AdditionalKind::WatersMassLynx, 30.0)));
    analysis::AdditionalCondition loss{AdditionalKind::NeutralLossScan,   {}, {}, {}, 98.0,
                                       RangeValue::from_bounds(800, 100), {}};
    analysis::AdditionalCondition loss_swapped = loss;
    loss_swapped.q1_range = RangeValue::from_bounds(100, 800);
    // A range made from 800 and 100 equals one made from 100 and 800; the order in which the
    // bounds were given leaves no trace.
    EXPECT_TRUE(analysis::equal(loss, loss_swapped));
    loss_swapped.q3_range = RangeValue::from_bounds(2, 702);
    // One condition has a q3 range and the other has none, and an absent range differs from a
    // present one.
    EXPECT_FALSE(analysis::equal(loss, loss_swapped));

    AcquisitionCondition a;
    a.ms_level = 2;
    a.collision_energy = -0.0;
    AcquisitionCondition b = a;
    b.collision_energy = 0.0;
    // The energies are compared as numbers, so -0.0 and 0.0 are equal, while an absent energy in
    // the next check equals neither.
    EXPECT_TRUE(analysis::equal(a, b));
    b.collision_energy.reset();
    EXPECT_FALSE(analysis::equal(a, b));
    a.collision_energy = kNan;
    // A condition with a NaN energy is unequal even to itself, which is why the grouping test
    // above expects a new class for each such spectrum.
    EXPECT_FALSE(analysis::equal(a, a));
    a.collision_energy = 1.0;
    b = a;
    a.additional_conditions = {agilent, waters_1};
    b.additional_conditions = {waters_1, agilent};
    EXPECT_FALSE(analysis::equal(a, b));  // lists compare in order
    b.additional_conditions = {agilent, waters_1};
    EXPECT_TRUE(analysis::equal(a, b));
    b.additional_conditions.pop_back();
    // The shorter list matches the start of the longer one, so the difference in length alone must
    // make them unequal.
    EXPECT_FALSE(analysis::equal(a, b));
}

}  // namespace

// ---- qualitative chromatograms

namespace {

using vesk::Point;
using vesk::SpectrumBasedChromatogramPoint;
using vesk::Window;

// Bit patterns, so -0.0 differs from 0.0 and NaN equals NaN. The sign of a NaN is left out:
// which operand's NaN an addition keeps is the compiler's choice.
std::uint64_t bits(double v) {
    // Folds each NaN, whatever its sign or payload, into one pattern.
    if (std::isnan(v)) {
        return 0x7FF8000000000000ULL;
    }
    std::uint64_t b = 0;
    std::memcpy(&b, &v, 8);
    return b;
}

// Compares through bit patterns because EXPECT_EQ on doubles would fail for two NaN values and
// would let -0.0 pass for 0.0.
void expect_same(const Point& a, const Point& b, const std::string& where) {
    EXPECT_EQ(bits(a.x), bits(b.x)) << where;
    EXPECT_EQ(bits(a.intensity), bits(b.intensity)) << where;
}

// The sums of a WindowSumSink fed `points` in chunks of `chunk`, each as {base x, sum}, in the
// order of `windows`.
// The intensities of a point list, as a decoder's source of them.
struct ListIntensities {
    // A reference, so the list must outlive this object and must not change while it is in use.
    const std::vector<double>& ys;
    // Copies `k` values starting at `begin`. There is no bounds check, so the caller must keep
    // `begin + k` within the list.
    void fill(std::size_t begin, std::size_t k, double* out) const {
        std::copy(ys.begin() + static_cast<std::ptrdiff_t>(begin),
                  ys.begin() + static_cast<std::ptrdiff_t>(begin + k), out);
    }
};

// With `lazily`, the intensities are asked for as the windows take points, as decoders do
// when the windows are few for the points.
std::vector<Point> sink_sums(const std::vector<Point>& points, const std::vector<Window>& windows,
                             std::size_t chunk, bool lazily = false) {
    // The sink works on the windows in sorted order, not in the caller's. `sorted` keeps the link
    // back, which is needed at the end to put the sums in their places.
    const vesk::blocks::SortedWindows sorted(windows,
                                             vesk::blocks::SortedWindows::order_of(windows));
    vesk::blocks::WindowSumSink sink;
    sink.start(sorted);
    std::vector<double> xs;
    std::vector<double> ys;
    // `chunk` must be at least 1 or the loop would not move on. With no points the loop is not
    // entered, so 0 is accepted there, and `ScanRules` passes just that for its empty spectrum.
    for (std::size_t begin = 0; begin < points.size(); begin += chunk) {
        xs.clear();
        ys.clear();
        // The last chunk may be shorter than the others.
        for (std::size_t j = begin; j < std::min(points.size(), begin + chunk); ++j) {
            xs.push_back(points[j].x);
            ys.push_back(points[j].intensity);
        }
        // As the decoders do: the passed-over points are not handed on.
        const std::size_t skipped = sink.passed_over(xs.data(), xs.size());
        // Nothing of this chunk is needed, but later chunks may be, so the loop goes on instead of
        // ending.
        if (skipped == xs.size()) {
            continue;
        }
        const std::size_t k = xs.size() - skipped;
        std::vector<double> asked(k);
        const ListIntensities source{ys};
        // The source is given `skipped` as its starting place, so the intensities it hands out
        // stay in step with the x values, which are advanced by the same number below.
        vesk::blocks::LazyIntensities<ListIntensities> ys_of(source, skipped, k, asked.data());
        // Both ways return false once no window can take a further point, and the reading then
        // ends early, just as a decoder would stop.
        if (!(lazily ? sink.take_lazily(xs.data() + skipped, ys_of, k)
                     : sink.take(xs.data() + skipped, ys.data() + skipped, k))) {
            break;
        }
    }
    std::vector<Point> drained(windows.size());
    sink.drain(drained.data());
    std::vector<Point> res(windows.size());
    for (std::size_t k = 0; k < windows.size(); ++k) {
        // Puts each sum back where its window stood in the argument. If windows 0 and 1 were
        // swapped by the sorting, the first drained sum belongs to window 1.
        res[sorted.id(k)] = drained[k];
    }
    return res;
}

TEST(Xic, ScanRules) {
    struct Case {
        const char* what;
        std::vector<Point> points;
        Window mz;
        Point expected;  // {base x, sum}
    };
    // Two rules that surprise: a point above the window ends the scan, so in {100, 300, 200} with
    // the window 50 to 250 the 200 is not counted. And an x of NaN is neither below nor above, so
    // it is counted: 7 + 1 = 8, with NaN as the base x because 7 is the larger intensity.
    const std::vector<Case> cases = {
        {"inclusive bounds, first of equal largest",
         {{100, 1}, {200, 5}, {300, 5}, {400, 2}},
         {200, 300},
         {200, 10}},
        {"no point in the window", {{100, 1}, {200, 5}}, {500, 600}, {0.0, 0.0}},
        {"zero intensities keep the first x", {{100, 0}, {200, 0}}, {100, 200}, {100, 0}},
        {"stops at the first point above", {{100, 1}, {300, 2}, {200, 4}}, {50, 250}, {100, 1}},
        {"a NaN x is neither below nor above", {{kNan, 7}, {100, 1}}, {50, 150}, {kNan, 8}},
        {"NaN upper bound never stops", {{100, 1}, {900, 2}}, {50, kNan}, {900, 3}},
        {"empty spectrum", {}, {0, 1}, {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        // The scan used for reference and the sink must both give the expected point, so a fault
        // common to the two cannot hide behind their agreement.
        expect_same(vesk::testing::xic_scan(c.points, c.mz), c.expected, c.what);
        expect_same(sink_sums(c.points, {c.mz}, c.points.size()).at(0), c.expected, c.what);
    }
}

// Random choices for the XIC tests: a whole number below n, and a value that is NaN, an
// infinity or (mostly) a point of a coarse grid below `grid` / 2, which gives repeated x values
// and windows that start and end on points.
struct Pick {
    // The seeds are constants and the sequence of mt19937 is fixed by the standard, so a failing
    // round comes back on the next run.
    explicit Pick(unsigned seed) : rng(seed) {}
    // `n` must be above zero, as it is the divisor.
    int operator()(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // NaN, minus infinity and infinity each come once in `one_in` draws. `value(20, 12)` is
    // special in 3 of 12 draws and otherwise one of 0.0, 0.5 and so on up to 9.5.
    double value(int grid, int one_in) {
        switch ((*this)(one_in)) {
            case 0:
                return kNan;
            case 1:
                return -std::numeric_limits<double>::infinity();
            case 2:
                return std::numeric_limits<double>::infinity();
            default:
                return (*this)(grid)*0.5;
        }
    }
    // Each draw moves the state on, so an added or removed call in a test changes the data of all
    // the rounds after it.
    std::mt19937 rng;
};

// Many windows summed at once while the points come in chunks, against the scan of each
// window over the whole list, on ascending and on unordered points.
TEST(Xic, WindowSumsEqualTheScanOfEachWindow) {
    Pick pick(12345);
    auto value = [&] { return pick.value(20, 12); };
    for (int round = 0; round < 3000; ++round) {
        std::vector<Point> points(static_cast<std::size_t>(pick(25)));
        for (Point& p : points) {
            // The values inside the braces are evaluated from left to right, so the draws fall in
            // a fixed order. Intensities go down to -2.0, which lets a sum fall as more points are
            // taken.
            p = Point{pick(9) == 0 ? value() : pick(20) * 0.5,
                      pick(5) == 0 ? value() : pick(7) - 2.0};
        }
        // Every third round leaves the points as drawn, because a stored spectrum need not be
        // ascending and the scan rules must hold for it too.
        if (round % 3 != 0) {
            // NaN first, then ascending: a strict weak order even with NaN.
            std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) {
                return std::isnan(b.x) ? false : std::isnan(a.x) || a.x < b.x;
            });
        }
        std::vector<Window> windows(static_cast<std::size_t>(pick(6)));
        for (Window& w : windows) {
            w = Window{value(), value()};
            // Half of the windows with reversed bounds are turned round. The others stay reversed,
            // so windows that no ordinary point can lie in are tested too.
            if (pick(2) == 0 && !(w.min <= w.max)) {
                std::swap(w.min, w.max);
            }
        }
        // The chunks run from 1 to 8 points, so windows are often cut by a chunk's end; even
        // rounds ask for the intensities lazily and odd rounds pass them directly.
        const auto sums =
            sink_sums(points, windows, 1 + static_cast<std::size_t>(pick(8)), round % 2 == 0);
        for (std::size_t k = 0; k < windows.size(); ++k) {
            expect_same(sums[k], vesk::testing::xic_scan(points, windows[k]),
                        "round " + std::to_string(round) + " window " + std::to_string(k));
        }
    }
}

// One range fed a whole array at once files exactly what feeding point by point files, and
// stops at the same point.
TEST(Gathering, OneRangeFedAnArrayAsPointByPoint) {
    Pick pick(777);
    for (int round = 0; round < 2000; ++round) {
        std::vector<double> xs(static_cast<std::size_t>(pick(12)));
        std::vector<double> ys(xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) {
            xs[i] = pick.value(20, 8);
            // Minus infinity is drawn more often here because it lies below the -DBL_MAX that the
            // target is given, an edge where the two ways of feeding could part.
            ys[i] = pick(6) == 0 ? -std::numeric_limits<double>::infinity() : pick.value(8, 8);
        }
        const double lo = pick.value(20, 10);
        const double hi = pick.value(20, 10);
        const vesk::blocks::RangeTarget target{vesk::Window{lo, hi}, -DBL_MAX};
        vesk::blocks::RangeGatherer whole({target});
        vesk::blocks::RangeGatherer each({target});
        // True when a point ended the gathering before the array was used up.
        const bool stopped = whole.feed_all(xs.data(), ys.data(), xs.size());
        bool each_stopped = false;
        // Ends at the first point that reports a stop, as `feed_all` does within its one call;
        // feeding on would hand the gatherer points the other one did not see.
        for (std::size_t i = 0; i < xs.size() && !each_stopped; ++i) {
            each_stopped = each.feed(xs[i], ys[i]);
        }
        const std::string where = "round " + std::to_string(round);
        EXPECT_EQ(stopped, each_stopped) << where;
        EXPECT_EQ(whole.targets()[0].closed, each.targets()[0].closed) << where;
        // Must hold before the loop below, which indexes both lists by the length of the first.
        ASSERT_EQ(whole.collected().size(), each.collected().size()) << where;
        for (std::size_t i = 0; i < whole.collected().size(); ++i) {
            expect_same(whole.collected()[i].point, each.collected()[i].point, where);
        }
    }
}

// ---- spectra in a file

Bytes spectrum_block(const std::vector<Point>& points) {
    Bytes b;
    // One segment, stored without compression: the number of points, then the x values together
    // and after them the intensities together, not pair by pair.
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM).byte(1).marker(VeskSymbol::SPECTRUM_NO_COMPRESSION);
    b.int32(static_cast<std::int32_t>(points.size()));
    for (const Point& p : points) {
        b.raw_float32(p.x);
    }
    for (const Point& p : points) {
        b.raw_float32(p.intensity);
    }
    return std::move(b.marker(VeskSymbol::END_OF_SPECTRUM));
}

// Spectra one after another in a file, with their index entries; a damaged one holds a marker
// where its block should begin.
struct SpectrumFile {
    struct Spectrum {
        std::optional<double> retention_time;
        std::vector<Point> points;
        // Turns the block into one that fails when it is read, which lets a test prove that a
        // spectrum was left unread.
        bool damaged = false;
    };

    explicit SpectrumFile(const std::vector<Spectrum>& spectra) {
        Bytes bytes = padded();
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            SpectrumIndex e;
            // Taken before the block is added, so it is the offset at which the block will start;
            // the first one is 7, after the padding.
            e.position = static_cast<std::int64_t>(bytes.data.size());
            e.spectrum_description->index = static_cast<std::int64_t>(i);
            e.spectrum_description->retention_time = spectra[i].retention_time;
            entries.push_back(std::move(e));
            if (spectra[i].damaged) {
                // The entry still points here, but the bytes are an end marker instead of a
                // beginning.
                bytes.marker(VeskSymbol::END_OF_SPECTRUM);
            } else {
                bytes.append(spectrum_block(spectra[i].points));
            }
        }
        // Made when the bytes are complete, because OpenFile takes its own copy of them.
        file = std::make_unique<OpenFile>(bytes);
    }

    std::vector<SpectrumIndex> entries;
    std::unique_ptr<OpenFile> file;
};

// Leaves the retention time and base x out, so that expected lists can be written as short pairs.
std::vector<std::pair<std::int32_t, double>> index_and_intensity(
    const std::vector<SpectrumBasedChromatogramPoint>& points) {
    std::vector<std::pair<std::int32_t, double>> res;
    for (const auto& p : points) {
        res.emplace_back(p.spectrum_index, p.intensity);
    }
    return res;
}

TEST(Xic, BatchServesEachRequestAsIfAlone) {
    const std::vector<Point> pts = {{100, 1}, {200, 2}, {300, 4}};
    SpectrumFile f({{1.0, pts},
                    {2.0, pts},
                    {std::nullopt, {}, true},  // no retention time: never read
                    {3.0, pts},
                    {9.0, {}, true}});  // beyond every window: never read
    // Only spectrum 1 is of class 1. A request's last member has one flag per class: {1, 0} takes
    // class 0 alone and {1, 1} takes both.
    const std::vector<std::int32_t> classes = {0, 1, 0, 0, 0};
    using analysis::XicRequest;
    std::vector<XicRequest> requests = {
        {{100, 200}, Window{2.0, 3.0}, {1, 0}},
        {{150, 300}, Window{1.0, 5.0}, {1, 1}},
        {{0, 1000}, Window{kNan, kNan}, {1, 1}},  // holds no retention time, widens nothing
        {{0, 1000}, Window{1.0, 5.0}, {0, 0}},    // no class
    };
    const auto res = analysis::multiple_xic(f.file->reader, f.entries, classes, requests);
    using Got = std::vector<std::pair<std::int32_t, double>>;
    ASSERT_EQ(res.size(), 4u);
    // The window 100 to 200 sums 1 + 2 = 3. Of the times 2.0 to 3.0, spectrum 1 is of the wrong
    // class, which leaves spectrum 3.
    EXPECT_EQ(index_and_intensity(res[0]), (Got{{3, 3.0}}));
    // The window 150 to 300 sums 2 + 4 = 6 in each of the three timed spectra up to 5.0. Both
    // classes are wanted, so spectrum 1 is in.
    EXPECT_EQ(index_and_intensity(res[1]), (Got{{0, 6.0}, {1, 6.0}, {3, 6.0}}));
    EXPECT_TRUE(res[2].empty());
    EXPECT_TRUE(res[3].empty());
    EXPECT_EQ(res[1][2].retention_time, 3.0);
    // 300 has the larger of the two intensities in the window.
    EXPECT_EQ(res[1][2].base_x, 300.0);
    // Each request alone gives its own list.
    for (std::size_t j = 0; j < 2; ++j) {
        // A batch decodes a spectrum for several requests at once; the lists must not depend on
        // which other requests are in it.
        const auto alone =
            analysis::multiple_xic(f.file->reader, f.entries, classes, std::span(&requests[j], 1));
        EXPECT_EQ(index_and_intensity(alone[0]), index_and_intensity(res[j])) << j;
    }
    // A request without a retention-time window reaches the damaged spectrum at 9.0.
    requests.push_back({{0, 1000}, std::nullopt, {1, 0}});
    EXPECT_THROW((void)analysis::multiple_xic(f.file->reader, f.entries, classes, requests),
                 FormatError);
}

// Random batches over random spectra, classes and retention times, handed over in stretches
// of every size, against the scan of each request alone over its own spectra.
TEST(Xic, BatchInStretchesIsTheScanOfEachRequest) {
    Pick pick(4242);
    auto bound = [&] { return pick.value(40, 10); };
    for (int round = 0; round < 200; ++round) {
        std::vector<SpectrumFile::Spectrum> stored(static_cast<std::size_t>(1 + pick(30)));
        for (SpectrumFile::Spectrum& s : stored) {
            const int t = pick(12);
            // A draw of 0 gives no time and 1 gives NaN; the others give 2.0 to 11.0, so times
            // repeat and do not rise with the index.
            s.retention_time = t == 0 ? std::nullopt : std::optional<double>(t == 1 ? kNan : t);
            s.points.resize(static_cast<std::size_t>(pick(12)));
            // A starting x of up to 4.5 and steps of up to 1.5 keep most points inside the grid
            // from which the window bounds are drawn.
            double x = pick(10) * 0.5;
            for (Point& p : s.points) {
                x += pick(6) == 0 ? -1.0 : pick(4) * 0.5;  // now and then out of order
                p = Point{x, static_cast<double>(pick(5))};
            }
        }
        const SpectrumFile f(stored);
        std::vector<std::int32_t> classes;
        // One round in four passes an empty class list, as an analysis without conditions does.
        if (pick(4) != 0) {
            for (std::size_t i = 0; i < stored.size(); ++i) {
                // The classes run from -1 to 2 while a request has between 0 and 3 flags, so a
                // spectrum's class may have no flag at all.
                classes.push_back(pick(4) - 1);
            }
        }
        std::vector<analysis::XicRequest> requests(static_cast<std::size_t>(pick(25)));
        for (analysis::XicRequest& r : requests) {
            r.mz = Window{bound(), bound()};
            if (pick(2) == 0 && !(r.mz.min <= r.mz.max)) {
                std::swap(r.mz.min, r.mz.max);
            }
            if (pick(2) == 0) {
                r.retention_time = Window{bound(), bound()};
            }
            r.class_matches.resize(static_cast<std::size_t>(pick(4)));
            for (std::uint8_t& m : r.class_matches) {
                m = static_cast<std::uint8_t>(pick(3) != 0);
            }
        }
        // The last argument sets how much is handed over at a time. It varies from 1 to 40 so that
        // the requests' spectra are split at many different places.
        analysis::XicBatch batch(f.entries, classes, requests,
                                 static_cast<std::size_t>(1 + pick(40)));
        std::vector<std::vector<SpectrumBasedChromatogramPoint>> got(requests.size());
        // Each call replaces the stretch before it, so the runs, spectra and values are read out
        // before the next call; false means that the batch is done.
        while (batch.decode_next(f.file->reader)) {
            for (const analysis::XicBatch::Run& run : batch.runs()) {
                for (std::size_t k = 0; k < run.requests.size(); ++k) {
                    for (std::size_t r = 0; r < run.spectra; ++r) {
                        const SpectrumBasedChromatogramPoint& s =
                            batch.spectra()[run.first_spectrum + r];
                        // Values lie request by request within a run. With 3 spectra, the third
                        // spectrum of the second request is 1 * 3 + 2 = 5 places after the run's
                        // first value.
                        const Point& v = batch.values()[run.first_value + k * run.spectra + r];
                        // `run.requests` holds places in the caller's list, which bring the values
                        // back to the request they belong to. Spectra are appended in the order of
                        // the stretches, and the check below expects that to be the file's order.
                        got[run.requests[k]].push_back(
                            {s.spectrum_index, s.retention_time, v.intensity, v.x});
                    }
                }
            }
        }
        for (std::size_t j = 0; j < requests.size(); ++j) {
            const analysis::XicRequest& r = requests[j];
            std::vector<SpectrumBasedChromatogramPoint> expected;
            for (std::size_t i = 0; i < stored.size(); ++i) {
                const std::optional<double>& rt = stored[i].retention_time;
                // The three conditions a spectrum must meet: a time, a wanted class and, when the
                // request has a window, a time inside it. A NaN time lies in no window but does
                // count for a request without one.
                if (!rt || !analysis::has_class(classes, r.class_matches, i) ||
                    (r.retention_time && !r.retention_time->contains(*rt))) {
                    continue;
                }
                const Point v = vesk::testing::xic_scan(stored[i].points, r.mz);
                expected.push_back({static_cast<std::int32_t>(i), *rt, v.intensity, v.x});
            }
            const std::string where =
                "round " + std::to_string(round) + " request " + std::to_string(j);
            ASSERT_EQ(got[j].size(), expected.size()) << where;
            // The batch also tells each list's length, and that must be the number of points it
            // handed over.
            ASSERT_EQ(batch.length(j), expected.size()) << where;
            for (std::size_t n = 0; n < expected.size(); ++n) {
                EXPECT_EQ(got[j][n].spectrum_index, expected[n].spectrum_index) << where;
                // Compared as bits because a request without a time window keeps spectra whose
                // time is NaN, and NaN would not equal itself.
                EXPECT_EQ(bits(got[j][n].retention_time), bits(expected[n].retention_time))
                    << where;
                expect_same(Point{got[j][n].base_x, got[j][n].intensity},
                            Point{expected[n].base_x, expected[n].intensity}, where);
            }
        }
    }
}

TEST(QualChromatograms, StoredTraceAndNearestSpectrum) {
    auto spectra = spectra_of(std::vector<SpectrumValues>(4));
    const std::vector<std::optional<double>> rts = {1.0, std::nullopt, 3.0, 2.0};
    for (std::size_t i = 0; i < 4; ++i) {
        spectra[i].spectrum_description->retention_time = rts[i];
    }
    // Only spectrum 0 has stored intensities; the others show what the trace gives when nothing is
    // stored.
    auto& stored = *spectra[0].spectrum_description;
    stored.current_total_ion = 50.0;
    stored.base_peak_intensity = 20.0;
    stored.base_peak_mz = 123.5;
    const std::vector<std::int32_t> classes = {0, 0, 0, 1};
    const std::vector<std::uint8_t> first_class = {1, 0};

    const analysis::SpectrumTable table(spectra, classes);
    // Spectra 0 and 2 remain: 1 has no time, and 3 lies inside the window but is of class 1.
    const auto tic = analysis::stored_trace(table, classes, first_class, {}, Window{1.0, 3.0},
                                            analysis::StoredTrace::TotalIon);
    ASSERT_EQ(tic.size(), 2u);  // inclusive bounds; no retention time, other class left out
    EXPECT_EQ(tic[0].intensity, 50.0);
    EXPECT_EQ(tic[0].base_x, 123.5);
    EXPECT_EQ(tic[1].spectrum_index, 2);
    EXPECT_EQ(tic[1].intensity, 0.0);  // nothing stored
    EXPECT_EQ(tic[1].base_x, 0.0);
    const auto bpc = analysis::stored_trace(table, classes, first_class, {}, std::nullopt,
                                            analysis::StoredTrace::BasePeak);
    EXPECT_EQ(bpc[0].intensity, 20.0);

    struct Case {
        double target;
        bool dad;  // no condition filter
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {2.0, false, 0},  // midway between 1.0 and 3.0: the lower index
        {2.0, true, 3},    {2.9, false, 2},
        {kNan, false, -1}, {std::numeric_limits<double>::infinity(), true, -1},
    };
    for (const Case& c : cases) {
        // Empty lists of classes and flags mean no filter. That lets in spectrum 3, which lies
        // exactly at 2.0, where the filtered search has to choose between 1.0 and 3.0.
        const auto got =
            c.dad ? vesk::testing::find_nearest_spectrum(spectra, {}, {}, c.target)
                  : vesk::testing::find_nearest_spectrum(spectra, classes, first_class, c.target);
        EXPECT_EQ(got, c.expected) << c.target << " " << c.dad;
    }
    // No class is wanted, so there is nothing to find, and the answer is -1 rather than an error.
    EXPECT_EQ(vesk::testing::find_nearest_spectrum(spectra, classes,
                                                   std::vector<std::uint8_t>{0, 0}, 2.0),
              -1);
}

std::vector<SpectrumIndex> timed_spectra(const std::vector<std::optional<double>>& rts) {
    auto spectra = spectra_of(std::vector<SpectrumValues>(rts.size()));
    for (std::size_t i = 0; i < rts.size(); ++i) {
        spectra[i].spectrum_description->retention_time = rts[i];
        // Ten times the index, so the intensity of a trace point tells which spectrum it was taken
        // from.
        spectra[i].spectrum_description->current_total_ion = 10.0 * static_cast<double>(i);
    }
    return spectra;
}

TEST(QualChromatograms, NearestIndexRoundingAndTheLargestDouble) {
    constexpr double kTwo54 = 0x1p54;  // below it the doubles are 2 apart
    struct Case {
        const char* what;
        std::vector<std::optional<double>> rts;
        double target;
        std::int64_t expected;
    };
    // A spectrum counts only when its distance is below the largest double. With times -DBL_MAX
    // and 1.0 and the target 1e308, the first distance overflows to infinity and the second is
    // about 1e308, so spectrum 1 is the answer.
    const std::vector<Case> cases = {
        // 2^54 - 0.5 and 2^54 - 1 both round to 2^54: the farther spectrum has the lower index.
        {"a plateau on the left", {0.5, 1.0}, kTwo54, 0},
        {"a plateau on the right", {-0.5, -1.0}, -kTwo54, 0},
        {"equal distances on both sides", {3.0, 1.0, 3.0, 1.0}, 2.0, 0},
        {"duplicates keep the lowest index", {std::nullopt, 2.0, 2.0, 2.0}, 2.5, 1},
        {"a distance of exactly the largest double never counts", {DBL_MAX}, 0.0, -1},
        {"an overflowing distance never counts", {-DBL_MAX, 1.0}, 1e308, 1},
        {"1.0 - DBL_MAX rounds to -DBL_MAX", {1.0}, DBL_MAX, -1},
        {"infinite and NaN times never count",
         {std::numeric_limits<double>::infinity(), kNan, 4.0},
         1e300,
         2},
    };
    for (const Case& c : cases) {
        const auto spectra = timed_spectra(c.rts);
        // One class that matches for all spectra, so the retention times alone decide.
        const std::vector<std::int32_t> classes(spectra.size(), 0);
        const std::vector<std::uint8_t> matches = {1};
        const analysis::SpectrumTable table(spectra, classes);
        const analysis::NearestIndex index(table);
        // The plain walk is held to the written results as well, since the random test after this
        // one uses it as its reference.
        EXPECT_EQ(vesk::testing::find_nearest_spectrum(spectra, classes, matches, c.target),
                  c.expected)
            << c.what;
        EXPECT_EQ(index.find(spectra, classes, matches, {}, c.target), c.expected) << c.what;
    }
}

// The index and the class-grouped traces against the walks they replace, over spectra with
// ties, duplicates, rounding plateaus, NaN, infinite and huge retention times, several matching
// classes and spectra moved off the class they were indexed under.
TEST(QualChromatograms, IndexAndTracesAgreeWithTheWalks) {
    const double inf = std::numeric_limits<double>::infinity();
    // Chosen for their rounding: next to 1e16 or 2^54 small times vanish in the difference, and
    // the largest doubles overflow it.
    const std::vector<double> pool = {0.0,   -0.0,   0.5,     1.0,      1.5,  2.0, 3.0,  1e16,
                                      -1e16, 0x1p54, DBL_MAX, -DBL_MAX, kNan, inf, -inf, 1e300};
    std::vector<double> targets = pool;
    // Targets between the stored times, beyond them, and at sizes where distances round together
    // or overflow.
    targets.insert(targets.end(), {0.25, 1.25, 2.5, -0x1p54, 1e308, -7.0, 7.0});
    std::mt19937 rng(20240611);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    for (int round = 0; round < 400; ++round) {
        // May be 0: an index over no spectra must answer too.
        const std::size_t n = below(40);
        const std::uint32_t classes = 1 + below(4);
        std::vector<std::optional<double>> rts(n);
        std::vector<std::int32_t> base(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Of eight draws one gives no time, three take a value from the pool and four take a
            // quarter step between -5.0 and 4.75.
            const std::uint32_t kind = below(8);
            if (kind == 0) {
                rts[i] = std::nullopt;
            } else if (kind < 4) {
                rts[i] = pool[below(static_cast<std::uint32_t>(pool.size()))];
            } else {
                rts[i] = 0.25 * (static_cast<double>(below(40)) - 20.0);  // many duplicates
            }
            base[i] = static_cast<std::int32_t>(below(classes));
        }
        const auto spectra = timed_spectra(rts);
        const analysis::SpectrumTable table(spectra, base);
        // Built from the classes as they are before the moves below. The searches must then put
        // the moved spectra right from the list they are given.
        const analysis::NearestIndex index(table);
        // Some spectra leave their class: for another one, or for a class of their own.
        std::vector<std::int32_t> current = base;
        std::vector<std::int64_t> moved;
        // Classes made later get the numbers after those that the index was built with, so the
        // index has not seen them.
        std::int32_t next_class = static_cast<std::int32_t>(classes);
        for (std::size_t i = 0; i < n; ++i) {
            if (below(5) == 0) {
                current[i] =
                    below(2) == 0 ? next_class++ : static_cast<std::int32_t>(below(classes));
                // Lists, in ascending order, each spectrum whose class was drawn again, including
                // one that happened to draw its old class. An entry that did not really move must
                // do no harm.
                moved.push_back(static_cast<std::int64_t>(i));
            }
        }
        // One flag for each class, the new ones included.
        std::vector<std::uint8_t> matches(static_cast<std::size_t>(next_class));
        for (auto& m : matches) {
            m = below(3) == 0 ? 0 : 1;
        }
        std::vector<double> these = targets;
        for (int k = 0; k < 8; ++k) {
            // Tenths between -6.0 and 5.9, which mostly fall between the quarter steps of the
            // stored times.
            these.push_back(0.1 * (static_cast<double>(below(120)) - 60.0));
        }
        for (const double t : these) {
            // The walk sees the current classes directly, while the index gets them together with
            // the list of moves; both must name the same spectrum, ties included.
            ASSERT_EQ(index.find(spectra, current, matches, moved, t),
                      vesk::testing::find_nearest_spectrum(spectra, current, matches, t))
                << "round " << round << " target " << t;
        }
        for (const std::optional<Window> window :
             {std::optional<Window>(), std::optional<Window>(Window{-1.0, 2.0})}) {
            // Collected by ascending index. The table groups spectra by class, so the trace must
            // merge its groups back into this order.
            std::vector<std::int32_t> expected;
            for (std::size_t i = 0; i < n; ++i) {
                if (rts[i] && analysis::has_class(current, matches, i) &&
                    (!window || window->contains(*rts[i]))) {
                    expected.push_back(static_cast<std::int32_t>(i));
                }
            }
            const auto trace = analysis::stored_trace(table, current, matches, moved, window,
                                                      analysis::StoredTrace::TotalIon);
            std::vector<std::int32_t> got;
            for (const auto& p : trace) {
                got.push_back(p.spectrum_index);
                // Shows that the value came from the spectrum named beside it, which the
                // comparison of indices alone would not.
                EXPECT_EQ(p.intensity, 10.0 * p.spectrum_index);
            }
            ASSERT_EQ(got, expected) << "round " << round;
        }
        // One class for all, as a DAD analysis searches.
        const analysis::SpectrumTable all(spectra, {});
        const analysis::NearestIndex all_index(all);
        for (const double t : these) {
            ASSERT_EQ(all_index.find(spectra, {}, {}, {}, t),
                      vesk::testing::find_nearest_spectrum(spectra, {}, {}, t))
                << "round " << round << " target " << t;
        }
    }
}

}  // namespace

// ---- DAD chromatogram and max plot

namespace {

using vesk::Point;

// Rises, dips and rises again: the largest point is the last, the largest inside most windows
// is (210, 3).
const std::vector<Point> kRiseDipRise = {{200, 1}, {210, 3}, {220, 2}, {230, 4}};

TEST(DadChromatogram, MeanOverTheWindowCaseByCase) {
    struct Case {
        const char* what;
        std::vector<Point> points;
        double min;
        double max;
        Point expected;  // {base x, intensity}
    };
    // The first case traced: the values at 205 and 225 are interpolated as 2 and 3, and the three
    // trapezoids give 12.5 + 25 + 12.5 = 50 over a length of 20, so 2.5. The base is 210, the
    // largest value met. A window beside the spectrum gives {-1, 0}.
    const std::vector<Case> cases = {
        {"window over three segments, both ends interpolated", kRiseDipRise, 205, 225, {210, 2.5}},
        {"window inside one segment", kRiseDipRise, 212, 218, {212, 2.5}},
        {"equal end values: the midpoint",
         {{200, 1}, {210, 3}, {220, 3}, {230, 4}},
         212,
         218,
         {215, 3}},
        {"point window inside a segment", kRiseDipRise, 215, 215, {215, 2.5}},
        {"window below the spectrum", kRiseDipRise, 100, 150, {-1, 0}},
        {"window above the spectrum", kRiseDipRise, 240, 250, {-1, 0}},
        {"max equal to the first x", kRiseDipRise, 150, 200, {200, 1}},
        {"min equal to the last x", kRiseDipRise, 230, 300, {230, 4}},
        {"whole spectrum: base at the largest point", kRiseDipRise, 100, 300, {230, 2.5}},
        {"start before the first x: divided by max - x[0]", kRiseDipRise, 190, 215, {210, 2.25}},
        {"end on a point after a start inside a segment", kRiseDipRise, 205, 220, {210, 2.5}},
        {"equal largest values: the lower x",
         {{200, 1}, {210, 3}, {220, 3}, {230, 1}},
         200,
         230,
         {210, 70.0 / 30}},
        {"one point", {{210, 3}}, 200, 220, {210, 3}},
        {"no point", {}, 200, 220, {-1, 0}},
    };
    for (const Case& c : cases) {
        const Point got = analysis::dad_mean_point(c.points, Window{c.min, c.max});
        // The mean goes through divisions, so a few units in the last place are allowed; the base
        // x is taken or interpolated and must match exactly.
        EXPECT_DOUBLE_EQ(got.intensity, c.expected.intensity) << c.what;
        EXPECT_EQ(got.x, c.expected.x) << c.what;
    }
    // A zero covered length, of either sign, fails as Python's float division does.
    for (const double second : {200.0, -0.0}) {
        // Gives the pairs 200 and 200, whose difference is 0.0, and 0.0 and -0.0, whose difference
        // is -0.0.
        const double first = second == 0.0 ? 0.0 : 200.0;
        EXPECT_THROW((void)analysis::dad_mean_point(std::vector<Point>{{first, 1}, {second, 3}},
                                                    Window{-500, 500}),
                     vesk::ZeroDivisionError)
            << second;
    }
}

TEST(DadMaxPlot, MeanAroundThePeak) {
    struct Case {
        double tolerance;
        Point expected;  // {base x, intensity}
    };
    // The peak in 205 to 225 is (210, 3). Tolerance 10 averages the points from 200 to 220, (1 + 3
    // + 2) / 3 = 2. Tolerance 5 leaves the peak alone, and -5 gives an empty range, so the
    // intensity is 0 while the base stays at 210.
    for (const Case& c : std::vector<Case>{{10, {210, 2.0}}, {5, {210, 3.0}}, {-5, {210, 0.0}}}) {
        const Point got = analysis::max_plot_point(kRiseDipRise, Window{205, 225}, c.tolerance);
        EXPECT_EQ(got.x, c.expected.x) << c.tolerance;
        EXPECT_EQ(got.intensity, c.expected.intensity) << c.tolerance;
    }
    // With no point in the window there is no peak, and the base x is -1.0, as in the chromatogram
    // above.
    const Point none = analysis::max_plot_point(kRiseDipRise, Window{300, 400}, 10);
    EXPECT_EQ(none.x, -1.0);
    EXPECT_EQ(none.intensity, 0.0);
    // Equal largest intensities: the lower x is the peak.
    EXPECT_EQ(
        analysis::max_plot_point(std::vector<Point>{{200, 5}, {210, 5}}, Window{200, 210}, 0).x,
        200.0);
}

// A DAD block of one uncompressed-intensities segment.
Bytes dad_block(const std::vector<double>& intensities) {
    Bytes content;
    // Holds a count and the intensities but no x values: the reader must be given the wavelengths
    // from outside.
    content.int32(static_cast<std::int32_t>(intensities.size()));
    for (const double v : intensities) {
        content.raw_float32(v);
    }
    Bytes b;
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM).byte(1);
    b.marker(VeskSymbol::DAD_INTENSITIES_INSTEAD_OF_SPECTRUM).compressed(content);
    return std::move(b.marker(VeskSymbol::END_OF_SPECTRUM));
}

// A DAD block of the given segments, each of float32 intensities or (int32 set) of the
// efficient encoding's int32 option, its byte planes most significant first.
struct DadSegment {
    std::vector<double> intensities;
    // The choice is made for each segment by itself, so one block may mix the two encodings.
    bool int32 = false;
};

Bytes dad_block(const std::vector<DadSegment>& segments) {
    Bytes b;
    // The number of segments in one byte; each of them then has its own marker and its own
    // compressed content.
    b.marker(VeskSymbol::BEGIN_OF_SPECTRUM).byte(static_cast<std::uint8_t>(segments.size()));
    for (const DadSegment& s : segments) {
        Bytes content;
        if (s.int32) {
            content.byte(0).int32(static_cast<std::int32_t>(s.intensities.size()));
            // Writes the top byte of every value, then the next byte of every value, and so on.
            // The values 1 and 3 give 00 00, 00 00, 00 00, 01 03.
            for (int shift = 24; shift >= 0; shift -= 8) {
                for (const double v : s.intensities) {
                    // The values must be whole and within int32, as the conversion drops
                    // fractions. Going through uint32 keeps the bits of negative ones: -2 gives
                    // FF, FF, FF and FE over the four planes.
                    content.byte(static_cast<std::uint8_t>(
                        static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) >> shift));
                }
            }
            b.marker(VeskSymbol::DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION).compressed(content);
        } else {
            content.int32(static_cast<std::int32_t>(s.intensities.size()));
            for (const double v : s.intensities) {
                content.raw_float32(v);
            }
            b.marker(VeskSymbol::DAD_INTENSITIES_INSTEAD_OF_SPECTRUM).compressed(content);
        }
    }
    return std::move(b.marker(VeskSymbol::END_OF_SPECTRUM));
}

// The same spectra in a DAD function's file and in a plain one, with their index entries.
struct TwinSpectra {
    // Two separate files, because the blocks differ in length and so each twin needs positions of
    // its own.
    Bytes dad = padded();
    Bytes plain = padded();
    std::vector<SpectrumIndex> dad_entries;
    std::vector<SpectrumIndex> plain_entries;

    // Spectrum i, with a retention time of 0.5 i unless `timed` is false.
    void add(int i, const Bytes& dad_block, const Bytes& plain_block, bool timed = true) {
        SpectrumIndex d;
        SpectrumIndex p;
        // Both positions are taken before the blocks are added, so they are the offsets where the
        // blocks begin.
        d.position = static_cast<std::int64_t>(dad.data.size());
        p.position = static_cast<std::int64_t>(plain.data.size());
        dad.append(dad_block);
        plain.append(plain_block);
        // An entry without a time keeps the default index too; the chromatograms pass over such
        // spectra.
        if (timed) {
            for (auto* e : {&d, &p}) {
                e->spectrum_description->index = i;
                e->spectrum_description->retention_time = 0.5 * i;
            }
        }
        dad_entries.push_back(std::move(d));
        plain_entries.push_back(std::move(p));
    }
};

// Spectra of a DAD function share one wavelength array, so its chromatograms plan their course
// over it once; a plain spectrum of the same points takes the course point by point. Over
// random spectra and windows (x values that rise, repeat or fall back, NaN among the values and
// the bounds, intensities split over segments or fewer than the wavelengths), both give the
// same bits, or both fail.
TEST(DadChromatograms, PlannedCourseGivesWhatTheWalkOverEachSpectrumGives) {
    std::mt19937 rng(20270105);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Picks one of the listed values; a value written several times is that much more likely.
    auto pick = [&](std::initializer_list<double> values) {
        return *(values.begin() +
                 std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(rng));
    };
    for (int trial = 0; trial < 400; ++trial) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
        std::vector<double> wavelengths;
        double x = 200;
        for (std::size_t k = 0; k < n; ++k) {
            // Mostly steps of 2, sometimes 0, which repeats a wavelength, or -2, which goes back,
            // because the planned course must not count on ascending values.
            x += pick({2, 2, 2, 2, 2, 1, 0, -2});
            // Every seventeenth trial puts a NaN in the middle of the wavelengths.
            wavelengths.push_back(trial % 17 == 0 && k == n / 2 ? nan : x);
        }
        // Decides both the data and the encoding: the int32 segments of even trials cannot hold
        // the NaN and infinite values that odd trials mix in.
        const bool integers = trial % 2 == 0;
        TwinSpectra twins;
        for (int i = 0; i < 6; ++i) {
            // Some spectra store fewer intensities than there are wavelengths: 0.0 beyond.
            const std::size_t stored =
                i == 5 && n > 0 ? std::uniform_int_distribution<std::size_t>(0, n - 1)(rng) : n;
            std::vector<double> values;
            std::vector<Point> points;
            for (std::size_t k = 0; k < n; ++k) {
                double y = std::uniform_int_distribution<int>(-50, 300)(rng);
                if (!integers && k % 11 == 7) {
                    y = pick({nan, inf, -inf, -0.0});
                }
                if (k < stored) {
                    values.push_back(y);
                }
                // The plain twin has no way to store fewer intensities than x values, so the 0.0
                // that the DAD decoder is expected to supply is written out here.
                points.push_back({wavelengths[k], k < stored ? y : 0.0});
            }
            // Cut in the middle, so the course has to go on from one segment into the next; with
            // fewer than two values the first segment is empty.
            const std::size_t split = values.size() / 2;
            Bytes dad_spectrum = dad_block(std::vector<DadSegment>{
                {{values.begin(), values.begin() + static_cast<std::ptrdiff_t>(split)}, integers},
                {{values.begin() + static_cast<std::ptrdiff_t>(split), values.end()}, integers}});
            Bytes plain_spectrum = spectrum_block(points);
            if (i == 3 && trial % 5 == 0) {
                // No end marker: the max plot reads none when a point above its range ends
                // the reading first.
                for (Bytes* block : {&dad_spectrum, &plain_spectrum}) {
                    // A marker is two bytes, so this takes off the end marker and the next line
                    // puts a wrong one in its place.
                    block->data.resize(block->data.size() - 2);
                    block->marker(VeskSymbol::BEGIN_OF_SPECTRUM);
                }
            }
            twins.add(i, dad_spectrum, plain_spectrum);
        }
        OpenFile dad_file(twins.dad);
        OpenFile plain_file(twins.plain);
        // Starts between 196 and 2n + 204, so over an axis that begins near 200 and rises by about
        // 2 a step, the window may lie before it, inside it or past its end.
        const double low =
            196 + std::uniform_int_distribution<int>(0, 2 * static_cast<int>(n) + 8)(rng);
        const double bounds[][2] = {
            {low, low + pick({0, 1, 2, 3, 7, 30, 100})}, {nan, low}, {low, nan}, {-inf, inf}};
        // Every seventh trial takes one of the three pairs with NaN or infinite bounds: trial 7
        // takes entry 1 + 1 = 2, which is {low, nan}.
        const Window window{bounds[trial % 7 == 0 ? 1 + trial % 3 : 0][0],
                            bounds[trial % 7 == 0 ? 1 + trial % 3 : 0][1]};
        // Negative tolerances narrow the range around the peak, down to nothing for -20.
        const double tolerance = pick({0, 1, 2, 3.5, 10, -1, -20});
        // Runs one computation on both files and compares the outcomes. A failure counts as an
        // outcome: its message is kept, and its list stays empty.
        auto same = [&](auto compute) {
            std::vector<SpectrumBasedChromatogramPoint> planned;
            std::vector<SpectrumBasedChromatogramPoint> walked;
            std::string planned_failure;
            std::string walked_failure;
            try {
                planned = compute(dad_file.reader, twins.dad_entries,
                                  std::optional<std::span<const double>>(wavelengths));
            } catch (const std::exception& e) {
                planned_failure = e.what();
            }
            try {
                walked = compute(plain_file.reader, twins.plain_entries, std::nullopt);
            } catch (const std::exception& e) {
                walked_failure = e.what();
            }
            // Both must fail with the same text or both must succeed, in which case both texts are
            // empty.
            ASSERT_EQ(planned_failure, walked_failure) << trial;
            ASSERT_EQ(planned.size(), walked.size()) << trial;
            // Every NaN as one: which NaN a sum of two NaNs gives follows the order in which
            // the compiler takes its operands, which no source line fixes.
            auto bits = [](const SpectrumBasedChromatogramPoint& q) {
                // Turns a double into its bits, so that -0.0 and 0.0 count as different and the
                // comparison is exact.
                auto of = [](double v) {
                    return std::isnan(v) ? std::uint64_t{0x7ff8000000000000}
                                         : std::bit_cast<std::uint64_t>(v);
                };
                return std::vector<std::uint64_t>{static_cast<std::uint64_t>(q.spectrum_index),
                                                  of(q.retention_time), of(q.intensity),
                                                  of(q.base_x)};
            };
            for (std::size_t k = 0; k < planned.size(); ++k) {
                EXPECT_EQ(bits(planned[k]), bits(walked[k]))
                    << "trial " << trial << ", spectrum " << k << ": " << planned[k].intensity
                    << " at " << planned[k].base_x << " against " << walked[k].intensity << " at "
                    << walked[k].base_x;
            }
        };
        // The axis is either the wavelengths or nothing, and that choice alone tells the function
        // which decoder to use.
        same([&](vesk::format::TaggedReader& r, const std::vector<SpectrumIndex>& e, auto axis) {
            return analysis::dad_chromatogram(r, e, axis, window);
        });
        same([&](vesk::format::TaggedReader& r, const std::vector<SpectrumIndex>& e, auto axis) {
            return analysis::dad_max_plot(r, e, axis, window, tolerance);
        });
    }
}

TEST(DadChromatograms, DecodeDadOrPlainSpectraWithARetentionTime) {
    const std::vector<double> wavelengths = {200, 210, 220, 230};
    // Spectra 0 and 2 hold kRiseDipRise; spectrum 1 has no retention time and is damaged.
    TwinSpectra twins;
    // Begins with an end marker, so decoding it as either kind of block would fail.
    Bytes damaged;
    damaged.marker(VeskSymbol::END_OF_SPECTRUM);
    for (int i = 0; i < 3; ++i) {
        if (i == 1) {
            twins.add(i, damaged, damaged, false);
        } else {
            twins.add(i, dad_block({1, 3, 2, 4}), spectrum_block(kRiseDipRise));
        }
    }
    OpenFile dad_file(twins.dad);
    OpenFile plain_file(twins.plain);
    const std::vector<SpectrumIndex>& dad_entries = twins.dad_entries;
    const std::vector<SpectrumIndex>& plain_entries = twins.plain_entries;
    // Pairs a reader with the entries made for its file. It holds references, so the files and
    // entries above must outlive it.
    struct Source {
        vesk::format::TaggedReader& reader;
        const std::vector<SpectrumIndex>& entries;
        std::optional<std::span<const double>> wavelengths;
    };
    for (const Source& s : {Source{dad_file.reader, dad_entries, wavelengths},
                            Source{plain_file.reader, plain_entries, std::nullopt}}) {
        const auto mean =
            analysis::dad_chromatogram(s.reader, s.entries, s.wavelengths, Window{205, 225});
        // Two points from three spectra: the one without a time is passed over unread, or its
        // damaged block would have thrown.
        ASSERT_EQ(mean.size(), 2u);
        EXPECT_EQ(mean[1].spectrum_index, 2);
        // Spectrum 2 has the time 0.5 * 2 = 1.0.
        EXPECT_EQ(mean[1].retention_time, 1.0);
        // The same points and window as in the first case of the mean test, here reached through a
        // decoded block.
        EXPECT_EQ(mean[1].intensity, 2.5);
        EXPECT_EQ(mean[1].base_x, 210.0);
        // Tolerance 10 takes in (200, 1) below the window; -5 narrows the gathered range to
        // 210..220, where the peak is still found but nothing lies around it.
        for (const auto& [tolerance, intensity] :
             std::vector<std::pair<double, double>>{{10, 2.0}, {5, 3.0}, {-5, 0.0}}) {
            const auto plot = analysis::dad_max_plot(s.reader, s.entries, s.wavelengths,
                                                     Window{205, 225}, tolerance);
            ASSERT_EQ(plot.size(), 2u);
            EXPECT_EQ(plot[0].intensity, intensity) << tolerance;
            EXPECT_EQ(plot[0].base_x, 210.0) << tolerance;
            EXPECT_EQ(plot[1].intensity, intensity) << tolerance;
        }
        const auto none =
            analysis::dad_max_plot(s.reader, s.entries, s.wavelengths, Window{300, 400}, 1);
        // A spectrum without a point in the window keeps its place in the plot, with -1.0 as the
        // base x and 0.0 as the intensity.
        EXPECT_EQ(none[0].base_x, -1.0);
        EXPECT_EQ(none[0].intensity, 0.0);
    }
}

}  // namespace
