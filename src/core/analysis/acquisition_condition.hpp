// Acquisition conditions as the public AcquisitionCondition objects carry them: built from the
// conditions a function stores or from the spectrum descriptions, compared by value, and grouped
// into the distinct conditions of an analysis.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "records/function_description.hpp"
#include "records/internal_acquisition_condition.hpp"
#include "records/internal_spectrum_description.hpp"
#include "records/range_value.hpp"

namespace vesk::analysis {

// The nine classes an additional condition can be, in the order of their Python classes.
enum class AdditionalKind : std::uint8_t {
    AgilentMassHunter,
    SciexAnalyst,
    ShimadzuIoModule,
    ThermoFisherRawFileReader,
    WatersMassLynx,
    PrecursorIonScan,
    ProductIonScan,
    NeutralLossScan,
    NeutralGainScan,
};

[[nodiscard]] constexpr bool is_scan_kind(AdditionalKind kind) {
    return kind >= AdditionalKind::PrecursorIonScan;
}

// One vendor-specific or triple-quadrupole scan condition. Each kind uses some of the fields;
// the others stay empty:
//   Agilent   voltage (fragmentor_voltage)
//   SCIEX     number (experiment_index), voltage (dp)
//   Shimadzu  number (event_no)
//   Thermo    voltage (sid), scan_filter
//   Waters    number (function_number), voltage (cone_voltage)
//   scan kinds  mz (product / precursor / neutral loss / neutral gain m/z), q1_range
//               (precursor ion, neutral loss, neutral gain), q3_range (product ion, neutral
//               loss, neutral gain)
struct AdditionalCondition {
    AdditionalKind kind = AdditionalKind::AgilentMassHunter;
    std::optional<std::int32_t> number;
    std::optional<double> voltage;
    std::optional<std::string> scan_filter;
    std::optional<double> mz;
    std::optional<records::RangeValue> q1_range;
    std::optional<records::RangeValue> q3_range;
};

// The vendor class a stored record's type names, filled from the record; nothing for a record
// without a type.
[[nodiscard]] std::optional<AdditionalCondition> vendor_from_record(
    const records::VendorSpecificAdditionalCondition& record);
// The scan class a stored record's type names, filled from the record; nothing without a type.
[[nodiscard]] std::optional<AdditionalCondition> scan_from_record(
    const records::TripleQScanCondition& record);
// Agilent, Thermo or Waters built from a spectrum's cone voltage: the float field holds it;
// an absent voltage (the description's integer 0, which is no float) leaves every field empty.
[[nodiscard]] AdditionalCondition vendor_from_voltage(AdditionalKind kind,
                                                      std::optional<double> voltage);

// Same kind, and every field that the kind hashes compared with `!=` (NaN unequal to itself;
// ranges as ValueRange compares them). ThermoFisher compares its SID alone.
[[nodiscard]] bool equal(const AdditionalCondition& a, const AdditionalCondition& b);

struct AcquisitionCondition {
    // Empty only for a condition built from an argument of no known kind (every field None).
    std::optional<std::int64_t> ms_level;
    std::optional<std::int64_t> polarity;  // PolarityTypes value
    std::optional<double> collision_energy;
    std::optional<double> precursor_value;
    std::optional<std::int64_t> original_measured_spectrum_type;  // SpectrumTypes value
    std::optional<records::RangeValue> precursor_range;
    std::optional<records::RangeValue> mass_range;
    std::vector<AdditionalCondition> additional_conditions;
};

// From a stored condition and the core condition linked to it. A condition whose core condition
// was never linked takes MS level 1, polarity NA, original type NA and no additional conditions,
// with its own precursor value and range.
[[nodiscard]] AcquisitionCondition condition_from_stored(
    const records::InternalAcquisitionCondition& stored);
// From one spectrum's description (the function stores no conditions): MS level 1 when none
// is stored, the original type from the profile flag (absent UNKNOWN, true PROFILE, false
// CENTROID), and a vendor condition when the supplemental properties hold "FragmentorVoltage"
// (Agilent), "In-SourceCID" (Thermo) or "ConeVoltage" (Waters), the first of them present,
// carrying the cone voltage when one is stored.
[[nodiscard]] AcquisitionCondition condition_from_spectrum(
    const records::InternalSpectrumDescription& description);

// Field by field in hash order with `!=`, the additional conditions as lists (same length,
// element-wise equal). Compares as two distinct objects do: Python's list comparison takes an
// identical element as equal without asking it, so a caller comparing one condition object
// with itself settles identity first (a NaN inside an additional condition is then equal).
[[nodiscard]] bool equal(const AcquisitionCondition& a, const AcquisitionCondition& b);

// The conditions of one qualitative analysis, as classes of equal conditions.
struct ConditionGroups {
    // True when the function stores its conditions: one class per stored condition, in stored
    // order, never merged. False: one class per distinct value of the spectra's conditions, in
    // order of first appearance.
    bool stored = false;
    std::vector<AcquisitionCondition> values;  // per class
    // Per class, derived conditions only: the first spectrum (in index order) whose condition
    // has that value; its own condition object is the one the unique list holds.
    std::vector<std::int64_t> first_spectrum;
    // For each spectrum: its class.
    std::vector<std::int32_t> spectrum_class;
    // The classes in the order of `unique_acquisition_conditions`: stored order, or, derived,
    // stably sorted by (ms_level, polarity value, collision energy absent before present, then
    // ascending). A NaN collision energy sorts after every number.
    std::vector<std::int32_t> unique_order;
};

// Builds the conditions of an analysis from its qualitative description and its spectra, one
// spectrum at a time in index order, so that the grouping can follow the reading of the
// descriptions and look at each while it is at hand.
class ConditionGrouping {
  public:
    // `description` must outlive the grouping.
    explicit ConditionGrouping(const records::QualDescription& description);
    // The next spectrum.
    void add(const records::InternalSpectrumDescription& spectrum);
    // The groups of the spectra added. A stored condition index outside -m..m-1 (m stored
    // conditions; negative ones count from the end) is refused here, the first one added, with
    // FormatError("Acquisition condition index is out of range. Value = " + the index), also
    // for an empty stored list when spectra exist.
    [[nodiscard]] ConditionGroups finish();

  private:
    ConditionGroups groups_;
    std::int64_t stored_count_ = 0;
    std::optional<std::int64_t> out_of_range_;  // the first such stored index
    // The derived classes by the hash of their value. Keyed by the hash, not the condition,
    // because a condition holding NaN is not equal to itself and so is no valid key of a map.
    std::unordered_multimap<std::size_t, std::int32_t> classes_by_hash_;
};

}  // namespace vesk::analysis
