// The entries of the index blocks, MeasurementIndex, FunctionIndex and SpectrumIndex: a file
// offset and the description record read at the cursor when the entry is made, carried from the
// index blocks to the objects that read the data.
#pragma once

#include <cstdint>
#include <memory>

#include "format/tagged_values.hpp"
#include "records/function_description.hpp"
#include "records/internal_spectrum_description.hpp"
#include "records/measurement_description.hpp"

namespace vesk::structure {

struct MeasurementIndex {
    std::int64_t position = 0;  // the measurement's function index block
    std::shared_ptr<records::MeasurementDescription> measurement_description =
        std::make_shared<records::MeasurementDescription>();

    // The int64 offset, then the measurement description record.
    void read(format::TaggedReader& reader);
};

struct FunctionIndex {
    std::int64_t position = 0;  // the function's analysis data, given by the creator
    std::shared_ptr<records::FunctionDescription> function_description =
        std::make_shared<records::FunctionDescription>();
};

struct SpectrumIndex {
    std::int64_t position = 0;  // the spectrum's points, given by the creator
    std::shared_ptr<records::InternalSpectrumDescription> spectrum_description =
        std::make_shared<records::InternalSpectrumDescription>();
    std::int64_t profile_position = 0;  // 0: no profile spectrum
};

// The function description record at the cursor; `position` is only stored.
[[nodiscard]] FunctionIndex read_function_index(format::TaggedReader& reader,
                                                std::int64_t position);

}  // namespace vesk::structure
