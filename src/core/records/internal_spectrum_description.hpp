// The header values of one spectrum of a qualitative or DAD analysis, one record per entry of
// a spectrum index block.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "format/tagged_values.hpp"
#include "records/range_value.hpp"
#include "records/record_cursor.hpp"
#include "records/record_fields.hpp"
#include "records/supplemental_properties.hpp"

namespace vesk::records {

struct InternalSpectrumDescription {
    // Provided, so that a value-initialised description (a block places thousands with
    // emplace_back) sets its members only, without zero-filling the whole object first.
    InternalSpectrumDescription() noexcept {}  // NOLINT(modernize-use-equals-default)

    // The members that own memory come first, side by side, so that freeing a block's
    // descriptions looks at one cache line of each; the others are ordered to leave no
    // padding between them.
    std::optional<std::vector<std::int32_t>> product_indices;
    SupplementalProperties supplemental_properties;
    std::int64_t index = 0;  // place of the spectrum in its analysis, given by the creator
    std::optional<double> cone_voltage;  // absent reads as the integer 0
    std::optional<double> retention_time;
    std::optional<double> collision_energy;
    std::optional<double> precursor_value;
    std::optional<RangeValue> precursor_range;
    std::optional<RangeValue> mass_range;
    // The trailer values; absent (the flag false) they read as the integer 0.
    std::optional<double> current_total_ion;
    std::optional<double> base_peak_mz;
    std::optional<double> base_peak_intensity;
    std::int64_t polarity = 0;       // PolarityTypes value; NA by default
    std::int64_t spectrum_type = 0;  // SpectrumTypes value; NA by default
    std::optional<std::int32_t> precursor_index;
    std::int32_t acquisition_condition_index = 0;
    std::optional<std::uint16_t> ms_level;
    std::optional<bool> is_profile_spectrum_measured;
    bool has_total_ion_base_peak = false;

    // Reads one record at the cursor (its begin marker). The trailer is float64 from format 3.3
    // on and float32 before.
    void read(format::TaggedReader& reader);
    // The same through a cursor that reads many records in turn (see RecordCursor).
    void read(RecordCursor& in);
};

template <>
inline constexpr auto fields_of<InternalSpectrumDescription> = [] {
    using R = InternalSpectrumDescription;
    namespace s = stored;
    return std::tuple{
        Unstored<&R::index>{"index"},
        Field<1, &R::cone_voltage, s::Double>{"cone_voltage"},
        Field<2, &R::precursor_index, s::Int32>{"precursor_index"},
        Field<3, &R::ms_level, s::UInt16>{"ms_level"},
        Field<4, &R::retention_time, s::Double>{"retention_time"},
        Field<5, &R::collision_energy, s::Double>{"collision_energy"},
        Field<6, &R::precursor_value, s::Double>{"precursor_value"},
        Field<7, &R::product_indices, s::Int32Array>{"product_indices"},
        Field<8, &R::polarity, s::Enum<format::kPolarityTypes>>{"polarity"},
        Field<9, &R::spectrum_type, s::Enum<format::kSpectrumTypes>>{"spectrum_type"},
        Field<10, &R::precursor_range, s::Range>{"precursor_range"},
        Field<11, &R::mass_range, s::Range>{"mass_range"},
        Field<12, &R::is_profile_spectrum_measured, s::Bool>{"is_profile_spectrum_measured"},
        Field<13, &R::acquisition_condition_index, s::Int32>{"acquisition_condition_index"},
        Unstored<&R::has_total_ion_base_peak>{"has_total_ion_base_peak"},
        Unstored<&R::current_total_ion>{"current_total_ion"},
        Unstored<&R::base_peak_mz>{"base_peak_mz"},
        Unstored<&R::base_peak_intensity>{"base_peak_intensity"},
        Field<55, &R::supplemental_properties, s::Supplemental>{"supplemental_properties"},
    };
}();

}  // namespace vesk::records
