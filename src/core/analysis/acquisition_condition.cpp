/*
 * Turns stored condition records or spectrum descriptions into AcquisitionCondition values and
 * assigns spectra to classes of them. A ConditionGrouping works in one of two modes, fixed by its
 * constructor: with a stored list the classes exist from the start and add() resolves an index
 * into them, otherwise add() derives a condition and looks for an equal one by hash. Equality and
 * hashing read the same per-kind field mask, which keeps the lookup sound. Spectra must be added
 * in index order, and finish() comes last because it moves the collected groups out.
 */
#include "analysis/acquisition_condition.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numeric>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "errors.hpp"

namespace vesk::analysis {

namespace {

// SpectrumTypes values of the original measured type.
constexpr std::int64_t kSpectrumCentroid = 1;
constexpr std::int64_t kSpectrumProfile = 2;
constexpr std::int64_t kSpectrumUnknown = 4;

// The fields an additional condition's kind hashes and compares; the others stay empty.
enum Field : unsigned {
    // One bit per field, so that masks combine with | and are tested with &: kMz | kQ1 is 4 | 8 =
    // 12, and 12 & kQ3 is 0, so q3_range is skipped.
    kNumber = 1U << 0U,
    kVoltage = 1U << 1U,
    kMz = 1U << 2U,
    kQ1 = 1U << 3U,
    kQ3 = 1U << 4U,
};

// The single source for which fields count: equal() and hash_of() both read it, and the record
// builders use it to choose what to copy. A change to a kind's mask therefore reaches equality and
// hash together; handling a field by hand in just one of them could give equal conditions
// different hashes and split a class.
constexpr unsigned hashed_fields(AdditionalKind kind) {
    switch (kind) {
        case AdditionalKind::AgilentMassHunter:
        case AdditionalKind::ThermoFisherRawFileReader:  // the scan filter takes no part
            return kVoltage;
        case AdditionalKind::SciexAnalyst:
        case AdditionalKind::WatersMassLynx:
            return kNumber | kVoltage;
        case AdditionalKind::ShimadzuIoModule:
            return kNumber;
        case AdditionalKind::PrecursorIonScan:
            return kMz | kQ1;
        case AdditionalKind::ProductIonScan:
            return kMz | kQ3;
        case AdditionalKind::NeutralLossScan:
        case AdditionalKind::NeutralGainScan:
            return kMz | kQ1 | kQ3;
    }
    // Reached only by a kind value outside the enumerators, as each enumerator returns above. With
    // no default label, a compiler can warn when a new kind has no case.
    return 0;
}

// The class a stored type value names; nothing for no type or a value of no member.
template <std::size_t N>
std::optional<AdditionalKind> kind_of_type(const std::optional<std::int64_t>& type,
                                           const AdditionalKind (&by_type)[N]) {
    // The table length sets the accepted range: with the five vendor entries, 0 to 4 pass, while
    // -1 and 5 give nothing. The test must come before the indexing below.
    if (!type.has_value() || *type < 0 || *type >= static_cast<std::int64_t>(N)) {
        return std::nullopt;
    }
    // The stored value is the position in the table, so reordering the table's entries would
    // change the class a stored record gets.
    return by_type[*type];
}

// `a != b` of two Python values that may be None: None equals only None, floats compare as
// floats (NaN unequal to itself, -0.0 equal to 0.0).
template <typename T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    // Both sides have the same presence here, so testing one of them is enough before both are
    // dereferenced.
    return !a.has_value() || !(*a != *b);
}

// Chosen over the template for ranges because a non-template overload wins on an equal match.
// hash_of() mixes min() and max(), so it depends on ranges accepted by same_range having equal
// values for both.
bool same(const std::optional<records::RangeValue>& a,
          const std::optional<records::RangeValue>& b) {
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a.has_value() || records::same_range(*a, *b);
}

// ---- a hash consistent with `equal`: equal values give equal hashes. Values that are unequal
// to themselves (NaN) never meet an equal one, so what they hash to does not matter.

void mix(std::size_t& seed, std::size_t value) {
    // The old seed is part of the sum, so the result depends on the order of the calls, and
    // hash_of() must visit the fields in one fixed order. Collisions are harmless, since add()
    // confirms a hash match with equal().
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6U) + (seed >> 2U);
}

void mix_double(std::size_t& seed, double value) {
    // -0.0 == 0.0, so both must hash alike.
    mix(seed, std::hash<double>{}(value == 0.0 ? 0.0 : value));
}

template <typename T>
void mix_optional(std::size_t& seed, const std::optional<T>& value) {
    // Presence goes in ahead of the value, so that an absent field and a stored 0 take different
    // steps: the first mixes 0 alone, the second mixes 1 and then the hash of 0.
    mix(seed, value.has_value() ? 1U : 0U);
    if (value.has_value()) {
        if constexpr (std::is_floating_point_v<T>) {
            mix_double(seed, *value);
        } else {
            mix(seed, std::hash<T>{}(*value));
        }
    }
}

void mix_optional(std::size_t& seed, const std::optional<records::RangeValue>& range) {
    mix(seed, range.has_value() ? 1U : 0U);
    if (range.has_value()) {
        mix_double(seed, range->min());
        mix_double(seed, range->max());
    }
}

// May mix only what equal() compares. Leaving a field out would merely cause more collisions, but
// adding one that equal() ignores, such as scan_filter, would let equal conditions land under
// different hashes and go unfound.
std::size_t hash_of(const AcquisitionCondition& c) {
    std::size_t seed = 0;
    mix_optional(seed, c.ms_level);
    mix_optional(seed, c.polarity);
    mix_optional(seed, c.collision_energy);
    mix_optional(seed, c.precursor_value);
    mix_optional(seed, c.original_measured_spectrum_type);
    mix_optional(seed, c.precursor_range);
    mix_optional(seed, c.mass_range);
    for (const AdditionalCondition& a : c.additional_conditions) {
        const unsigned fields = hashed_fields(a.kind);
        mix(seed, static_cast<std::size_t>(a.kind));
        if ((fields & kNumber) != 0U) {
            mix_optional(seed, a.number);
        }
        if ((fields & kVoltage) != 0U) {
            mix_optional(seed, a.voltage);
        }
        if ((fields & kMz) != 0U) {
            mix_optional(seed, a.mz);
        }
        if ((fields & kQ1) != 0U) {
            mix_optional(seed, a.q1_range);
        }
        if ((fields & kQ3) != 0U) {
            mix_optional(seed, a.q3_range);
        }
    }
    return seed;
}

// The sort key of the unique conditions: (ms_level, polarity value, (collision energy is not
// None, collision energy)). A NaN energy compares neither below nor above a number in Python,
// which gives no order at all; here it sorts after every number, equal to another NaN, so the
// comparison stays a strict weak ordering.
bool key_less(const AcquisitionCondition& a, const AcquisitionCondition& b) {
    // An empty optional orders below any value, so a missing level or polarity sorts first.
    if (a.ms_level != b.ms_level) {
        return a.ms_level < b.ms_level;
    }
    if (a.polarity != b.polarity) {
        return a.polarity < b.polarity;
    }
    const auto& x = a.collision_energy;
    const auto& y = b.collision_energy;
    if (x.has_value() != y.has_value()) {
        return !x.has_value();
    }
    if (!x.has_value()) {
        return false;
    }
    const bool x_nan = std::isnan(*x);
    const bool y_nan = std::isnan(*y);
    if (x_nan || y_nan) {
        // With x = 10 and y = NaN this is true, with the two swapped it is false, and with two
        // NaNs it is false both ways, which makes them a tie.
        return !x_nan && y_nan;
    }
    return *x < *y;
}

// Tests for the key alone; its value is not looked at, so an entry with empty text counts as
// present.
bool has_key(const records::SupplementalProperties& properties, std::string_view key) {
    const auto& entries = properties.entries();
    return std::any_of(
        entries.begin(), entries.end(),
        [&](const records::SupplementalProperties::Entry& e) { return e.first == key; });
}

}  // namespace

// The record's type picks the kind, and the kind's mask picks the fields. Type 1, for example,
// gives SciexAnalyst with number from original_id and voltage from cone_voltage. A type beyond the
// table gives nothing, just as a missing one does.
std::optional<AdditionalCondition> vendor_from_record(
    const records::VendorSpecificAdditionalCondition& record) {
    // In the order of VendorSpecificAdditionalConditionTypes.
    static constexpr AdditionalKind kByType[] = {
        AdditionalKind::AgilentMassHunter, AdditionalKind::SciexAnalyst,
        AdditionalKind::ShimadzuIoModule, AdditionalKind::ThermoFisherRawFileReader,
        AdditionalKind::WatersMassLynx};
    const auto kind = kind_of_type(record.type, kByType);
    if (!kind) {
        return std::nullopt;
    }
    AdditionalCondition c;
    c.kind = *kind;
    const unsigned fields = hashed_fields(c.kind);
    if ((fields & kNumber) != 0U) {
        c.number = record.original_id;
    }
    if ((fields & kVoltage) != 0U) {
        c.voltage = record.cone_voltage;
    }
    // The scan filter has no mask bit, so it is copied by kind. It travels with the condition but
    // affects neither equality nor the hash.
    if (c.kind == AdditionalKind::ThermoFisherRawFileReader) {
        c.scan_filter = record.scan_info_string;
    }
    return c;
}

std::optional<AdditionalCondition> scan_from_record(const records::TripleQScanCondition& record) {
    // In the order of TripleQScanTypes.
    static constexpr AdditionalKind kByType[] = {
        AdditionalKind::PrecursorIonScan, AdditionalKind::ProductIonScan,
        AdditionalKind::NeutralLossScan, AdditionalKind::NeutralGainScan};
    const auto kind = kind_of_type(record.type, kByType);
    if (!kind) {
        return std::nullopt;
    }
    AdditionalCondition c;
    c.kind = *kind;
    // Each scan kind has kMz in its mask, so no test is needed. The two ranges do differ by kind:
    // a ProductIonScan leaves q1_range empty even when the record holds one.
    c.mz = record.target_mz;
    const unsigned fields = hashed_fields(c.kind);
    if ((fields & kQ1) != 0U) {
        c.q1_range = record.q1_range;
    }
    if ((fields & kQ3) != 0U) {
        c.q3_range = record.q3_range;
    }
    return c;
}

// Sets no number, although the Waters mask includes it. Two Waters conditions built here compare
// empty with empty there, so their voltages decide.
AdditionalCondition vendor_from_voltage(AdditionalKind kind, std::optional<double> voltage) {
    AdditionalCondition c;
    c.kind = kind;
    c.voltage = voltage;
    return c;
}

bool equal(const AdditionalCondition& a, const AdditionalCondition& b) {
    if (a.kind != b.kind) {
        return false;
    }
    // The kinds are equal at this point, so the mask of either side serves for both. A field
    // outside the mask passes without being read.
    const unsigned fields = hashed_fields(a.kind);
    return ((fields & kNumber) == 0U || same(a.number, b.number)) &&
           ((fields & kVoltage) == 0U || same(a.voltage, b.voltage)) &&
           ((fields & kMz) == 0U || same(a.mz, b.mz)) &&
           ((fields & kQ1) == 0U || same(a.q1_range, b.q1_range)) &&
           ((fields & kQ3) == 0U || same(a.q3_range, b.q3_range));
}

AcquisitionCondition condition_from_stored(const records::InternalAcquisitionCondition& stored) {
    AcquisitionCondition c;
    if (const auto& core = stored.internal_acquisition_core_condition) {
        c.ms_level = core->ms_level.has_value() ? std::int64_t{*core->ms_level} : 1;
        c.polarity = core->polarity;
        c.collision_energy = core->collision_energy;
        c.mass_range = core->mass_range;
        c.original_measured_spectrum_type = core->original_measured_spectrum_type;
        // The vendor condition is added before the scan condition. The order matters because
        // equal() compares the lists position by position.
        if (const auto& vendor = core->vendor_specific_additional_condition) {
            if (auto v = vendor_from_record(*vendor)) {
                c.additional_conditions.push_back(std::move(*v));
            }
        }
        if (const auto& scan = core->triple_q_scan_condition) {
            if (auto s = scan_from_record(*scan)) {
                c.additional_conditions.push_back(std::move(*s));
            }
        }
    } else {
        // Conditions stored without core conditions: only their own fields are known.
        c.ms_level = 1;
        c.polarity = 0;
        c.original_measured_spectrum_type = 0;
    }
    // The precursor fields come from the stored condition itself on both paths, not from its core
    // condition.
    c.precursor_value = stored.precursor_value;
    c.precursor_range = stored.precursor_range;
    return c;
}

AcquisitionCondition condition_from_spectrum(
    const records::InternalSpectrumDescription& description) {
    AcquisitionCondition c;
    c.ms_level = description.ms_level.has_value() ? std::int64_t{*description.ms_level} : 1;
    c.polarity = description.polarity;
    c.collision_energy = description.collision_energy;
    c.mass_range = description.mass_range;
    if (!description.is_profile_spectrum_measured.has_value()) {
        c.original_measured_spectrum_type = kSpectrumUnknown;
    } else {
        c.original_measured_spectrum_type =
            *description.is_profile_spectrum_measured ? kSpectrumProfile : kSpectrumCentroid;
    }
    c.precursor_range = description.precursor_range;
    c.precursor_value = description.precursor_value;
    // An absent cone voltage is the integer 0, which is not None either: the keys alone choose
    // the class, and an absent voltage leaves it without a value.
    static constexpr std::pair<std::string_view, AdditionalKind> kByKey[] = {
        {"FragmentorVoltage", AdditionalKind::AgilentMassHunter},
        {"In-SourceCID", AdditionalKind::ThermoFisherRawFileReader},
        {"ConeVoltage", AdditionalKind::WatersMassLynx},
    };
    // The table order is the precedence: with both "FragmentorVoltage" and "ConeVoltage" present,
    // the first match gives AgilentMassHunter and the loop stops. A derived condition thus has at
    // most one additional condition and never a scan kind.
    for (const auto& [key, kind] : kByKey) {
        if (has_key(description.supplemental_properties, key)) {
            c.additional_conditions.push_back(vendor_from_voltage(kind, description.cone_voltage));
            break;
        }
    }
    return c;
}

bool equal(const AcquisitionCondition& a, const AcquisitionCondition& b) {
    if (!same(a.ms_level, b.ms_level) || !same(a.polarity, b.polarity) ||
        !same(a.collision_energy, b.collision_energy) ||
        !same(a.precursor_value, b.precursor_value) ||
        !same(a.original_measured_spectrum_type, b.original_measured_spectrum_type) ||
        !same(a.precursor_range, b.precursor_range) || !same(a.mass_range, b.mass_range)) {
        return false;
    }
    // The form with both end iterators returns false for lists of different lengths instead of
    // reading past the shorter one. The lambda is needed because equal is overloaded and its bare
    // name would not tell which one is meant.
    return std::equal(
        a.additional_conditions.begin(), a.additional_conditions.end(),
        b.additional_conditions.begin(), b.additional_conditions.end(),
        [](const AdditionalCondition& x, const AdditionalCondition& y) { return equal(x, y); });
}

ConditionGrouping::ConditionGrouping(const records::QualDescription& description) {
    if (const auto& stored = description.unique_acquisition_condition_list) {
        // Set by the presence of the list, not its length. An empty list still selects stored
        // mode, with a count of 0 that no index can satisfy.
        groups_.stored = true;
        groups_.values.reserve(stored->size());
        for (const auto& condition : *stored) {
            groups_.values.push_back(condition_from_stored(*condition));
        }
        stored_count_ = static_cast<std::int64_t>(stored->size());
    }
}

void ConditionGrouping::add(const records::InternalSpectrumDescription& spectrum) {
    if (groups_.stored) {
        // Used as a list position: -m..-1 count from the end.
        const std::int64_t m = stored_count_;
        const std::int64_t k = spectrum.acquisition_condition_index;
        // With m = 3, the indexes -3 to 2 pass: -1 becomes class 2 and -3 becomes class 0, while 3
        // and -4 are refused.
        if (k < -m || k >= m) {
            if (!out_of_range_) {
                out_of_range_ = k;
            }
            // A placeholder that keeps one entry per spectrum. It does not reach a caller, because
            // finish() throws once an index has been refused.
            groups_.spectrum_class.push_back(0);
            return;
        }
        groups_.spectrum_class.push_back(static_cast<std::int32_t>(k < 0 ? m + k : k));
        return;
    }
    AcquisitionCondition condition = condition_from_spectrum(spectrum);
    const std::size_t h = hash_of(condition);
    std::int32_t found = -1;
    const auto [first, last] = classes_by_hash_.equal_range(h);
    for (auto it = first; it != last; ++it) {
        // The same hash only makes a candidate; equality decides, so two different conditions with
        // colliding hashes keep separate classes.
        if (equal(groups_.values[static_cast<std::size_t>(it->second)], condition)) {
            found = it->second;
            break;
        }
    }
    if (found < 0) {
        // The class number is the position the condition is about to take in values, so it must be
        // read before the push_back.
        found = static_cast<std::int32_t>(groups_.values.size());
        // One that no condition equals, itself included, can never be found again; filing it
        // would only lengthen the searches of its bucket.
        if (equal(condition, condition)) {
            classes_by_hash_.emplace(h, found);
        }
        groups_.values.push_back(std::move(condition));
        // spectrum_class has no entry yet for this spectrum, so its size is this spectrum's index:
        // after five earlier spectra it is 5. Appending the class first would make it one too
        // high.
        groups_.first_spectrum.push_back(static_cast<std::int64_t>(groups_.spectrum_class.size()));
    }
    groups_.spectrum_class.push_back(found);
}

ConditionGroups ConditionGrouping::finish() {
    // Checked before anything is ordered or moved, so a refused index yields no partial result.
    if (out_of_range_) {
        throw FormatError("Acquisition condition index is out of range. Value = " +
                          std::to_string(*out_of_range_));
    }
    groups_.unique_order.resize(groups_.values.size());
    std::iota(groups_.unique_order.begin(), groups_.unique_order.end(), 0);
    if (!groups_.stored) {
        // Sorts class numbers rather than the conditions, so the numbers in spectrum_class stay
        // valid. MS levels 2, 1, 1 for classes 0, 1, 2 give the order 1, 2, 0 when the rest of the
        // key ties. Stability keeps conditions that differ outside the key, for example in
        // mass_range, in order of first appearance.
        std::stable_sort(groups_.unique_order.begin(), groups_.unique_order.end(),
                         [&](std::int32_t a, std::int32_t b) {
                             return key_less(groups_.values[static_cast<std::size_t>(a)],
                                             groups_.values[static_cast<std::size_t>(b)]);
                         });
    }
    // A member is not moved implicitly on return, so the move is spelled out to avoid copying the
    // vectors. The grouping's contents are given away here, so neither add() nor finish() should
    // follow.
    return std::move(groups_);
}

}  // namespace vesk::analysis
