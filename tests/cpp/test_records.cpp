// The pieces of the record layer that need no reader: the supplemental properties dictionary
// and the value equality of the condition records.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records/internal_acquisition_condition.hpp"
#include "records/supplemental_properties.hpp"

namespace {

using vesk::records::SupplementalProperties;

const std::string kRs = "\xE2\x90\x9E";  // U+241E
const std::string kUs = "\xE2\x90\x9F";  // U+241F

std::vector<std::pair<std::string, std::string>> parse(const std::vector<std::string>& texts) {
    SupplementalProperties props;
    for (const auto& text : texts) {
        props.add_from_string(text);
    }
    return props.entries();
}

TEST(SupplementalProperties, SplitsRecordsAndKeepsTheFirstPlaceOfAKey) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(parse({""}), Entries{});
    EXPECT_EQ(parse({"a" + kUs + "1" + kRs + "b" + kUs + "2" + kRs + "a" + kUs + "3"}),
              (Entries{{"a", "3"}, {"b", "2"}}));
    EXPECT_EQ(parse({"a" + kUs + "1" + kUs + "2", "plain", kRs, kUs + "v"}), (Entries{{"", "v"}}));
    EXPECT_EQ(parse({"b" + kUs + "1", "a" + kUs + "2" + kRs + "b" + kUs + "3"}),
              (Entries{{"b", "3"}, {"a", "2"}}));
    // A lone byte of a separator's encoding is no separator.
    EXPECT_EQ(parse({"k\xE2\x90" + kUs + "v"}), (Entries{{"k\xE2\x90", "v"}}));
}

TEST(SupplementalProperties, ManyKeysAndCopiesKeepTheRule) {
    // Past a few keys they are found through an index: the rule must not change there, nor in
    // a copy that is changed afterwards.
    SupplementalProperties props;
    for (int k = 0; k < 40; ++k) {
        std::string key = "k";  // not "k" + ...: GCC 12 at -O3 warns falsely on that (-Wrestrict)
        props.set(key += std::to_string(k), "v");
    }
    props.set("k3", "early");
    props.set("k30", "late");
    SupplementalProperties copy = props;
    copy.set("k30", "copy");
    copy.set("new", "1");
    ASSERT_EQ(props.entries().size(), 40u);
    EXPECT_EQ(props.entries()[3], (std::pair<std::string, std::string>{"k3", "early"}));
    EXPECT_EQ(props.entries()[30].second, "late");
    ASSERT_EQ(copy.entries().size(), 41u);
    EXPECT_EQ(copy.entries()[30].second, "copy");
    EXPECT_EQ(copy.entries()[40].first, "new");
    props = copy;
    props.set("new", "2");
    EXPECT_EQ(props.entries().size(), 41u);
    EXPECT_EQ(props.entries()[40].second, "2");
}

TEST(ConditionEquality, FollowsTheFieldsItCompares) {
    using vesk::records::equal;
    vesk::records::VendorSpecificAdditionalCondition a, b;
    a.scan_info_string = "one";
    EXPECT_TRUE(equal(a, b));
    a.cone_voltage = std::nan("");
    EXPECT_FALSE(equal(a, a));

    vesk::records::InternalAcquisitionCoreCondition c, d;
    EXPECT_TRUE(equal(c, d));
    c.vendor_specific_additional_condition = std::make_shared<decltype(a)>(a);
    EXPECT_FALSE(equal(c, d));
    EXPECT_FALSE(equal(c, c));  // the nested NaN, with no identity shortcut

    vesk::records::InternalAcquisitionCondition e, f;
    e.precursor_range = vesk::records::RangeValue::from_bounds(2.0, 1.0);
    f.precursor_range = vesk::records::RangeValue::from_bounds(1.0, 2.0);
    EXPECT_TRUE(equal(e, f));
    f.product_indices = std::vector<std::int32_t>{};
    EXPECT_FALSE(equal(e, f));
}

}  // namespace
