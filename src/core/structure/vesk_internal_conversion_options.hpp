// The settings with which the converter wrote the file (format 3.3 and later). Stored for
// completeness; nothing in the decoding depends on them.
#pragma once

#include <cstdint>
#include <optional>

#include "format/tagged_values.hpp"

namespace vesk::structure {

struct VeskInternalConversionOptions {
    std::optional<std::int64_t> desired_analysis_type_id;
    bool keep_only_ms1 = false;
    bool keep_profile_spectra = false;
    std::optional<std::int64_t> desired_quan_analysis_type_id;
    bool keep_last_ms_function_in_mse = false;
    std::int64_t mz_accuracy_power = 5;
    std::int64_t rt_accuracy_power = 5;
    std::int64_t ms_intensity_accuracy_power = 0;
    std::int64_t dad_intensity_accuracy_power = 0;
    std::int64_t analog_intensity_accuracy_power = 0;
    bool use_specified_chromatogram_intensity_precision = false;

    // Reads the block at the cursor (its begin marker). Files of format 3.3 to 3.5 used the
    // specified chromatogram intensity precision without storing the flag.
    void read(format::TaggedReader& reader);
};

}  // namespace vesk::structure
