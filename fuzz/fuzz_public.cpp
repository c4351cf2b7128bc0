// libFuzzer target over everything a user of the package can reach: open the bytes as a Vesk
// file and walk it as the public classes do (versions, every measurement, every function of
// each kind, spectrum index blocks and conditions, every spectrum and profile spectrum, TIC,
// BPC, an XIC batch, the nearest spectrum, DAD spectra, DAD chromatogram and max plot,
// quantitative and analog chromatograms). Any failure must surface as a vesk::Error: crashes,
// hangs, unbounded memory and sanitizer reports are bugs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/dad_chromatograms.hpp"
#include "analysis/function_index_block.hpp"
#include "analysis/multiple_xic.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "blocks/chromatogram.hpp"
#include "blocks/dad.hpp"
#include "blocks/spectrum.hpp"
#include "errors.hpp"
#include "format/tagged_values.hpp"
#include "io/memory_source.hpp"
#include "structure/jump_table.hpp"
#include "testing/reference.hpp"

namespace {

using vesk::analysis::FunctionKind;

// Each step of the walk is tried on its own, as a user trying every call would: one refused
// call does not end the walk.
template <typename Step>
void attempt(Step&& step) {
    try {
        step();
    } catch (const vesk::Error&) {
    }
}

void walk_qual(vesk::format::TaggedReader& reader, const vesk::structure::FunctionIndex& function) {
    const auto block = vesk::analysis::read_spectrum_index_block(reader, function.position);
    const auto& description = *function.function_description->qual_description;
    const auto groups = vesk::testing::group_conditions(description, block.entries);
    for (const auto& entry : block.entries) {
        attempt([&] {
            reader.set_buffer(entry.position);
            (void)vesk::blocks::read_spectrum(reader);
        });
        if (entry.profile_position != 0) {
            attempt([&] {
                reader.set_buffer(entry.profile_position);
                (void)vesk::blocks::read_spectrum(reader);
            });
        }
    }
    // Every class matches: the widest walk over the descriptions and the data.
    std::size_t classes = 0;
    for (const std::int32_t c : groups.spectrum_class) {
        classes = std::max(classes, static_cast<std::size_t>(c) + 1);
    }
    const std::vector<std::uint8_t> all(classes, 1);
    const vesk::analysis::SpectrumTable table(block.entries, groups.spectrum_class);
    (void)vesk::analysis::stored_trace(table, groups.spectrum_class, all, {}, std::nullopt,
                                       vesk::analysis::StoredTrace::TotalIon);
    (void)vesk::analysis::stored_trace(table, groups.spectrum_class, all, {},
                                       vesk::Window{0.0, 10.0},
                                       vesk::analysis::StoredTrace::BasePeak);
    (void)vesk::testing::find_nearest_spectrum(block.entries, groups.spectrum_class, all, 1.0);
    (void)vesk::analysis::NearestIndex(table).find(block.entries, groups.spectrum_class, all, {},
                                                   1.0);
    std::vector<vesk::analysis::XicRequest> requests;
    requests.push_back({{100.0, 100.02}, std::nullopt, all});
    requests.push_back({{0.0, 1e9}, vesk::Window{0.5, 3.0}, all});
    attempt([&] {
        (void)vesk::analysis::multiple_xic(reader, block.entries, groups.spectrum_class, requests);
    });
}

void walk_dad(vesk::format::TaggedReader& reader, const vesk::structure::FunctionIndex& function) {
    const auto block = vesk::analysis::read_spectrum_index_block(reader, function.position);
    const auto& description = *function.function_description->qual_description;
    std::optional<std::span<const double>> wavelengths;
    if (description.wavelength_arr) {
        wavelengths = std::span<const double>(*description.wavelength_arr);
    }
    for (const auto& entry : block.entries) {
        attempt([&] {
            reader.set_buffer(entry.position);
            if (wavelengths) {
                (void)vesk::blocks::read_dad_spectrum(reader, *wavelengths);
            } else {
                (void)vesk::blocks::read_spectrum(reader);
            }
        });
    }
    (void)vesk::testing::find_nearest_spectrum(block.entries, {}, {}, 2.0);
    attempt([&] {
        (void)vesk::analysis::dad_chromatogram(reader, block.entries, wavelengths,
                                               vesk::Window{200.0, 300.0});
    });
    attempt([&] {
        (void)vesk::analysis::dad_max_plot(reader, block.entries, wavelengths,
                                           vesk::Window{200.0, 300.0}, 4.0);
    });
}

void walk_function(vesk::format::TaggedReader& reader,
                   const vesk::structure::FunctionIndex& function) {
    switch (vesk::analysis::kind_of(*function.function_description)) {
        case FunctionKind::Qual:
            walk_qual(reader, function);
            break;
        case FunctionKind::Dad:
            walk_dad(reader, function);
            break;
        case FunctionKind::Quan:
        case FunctionKind::Analog:
            reader.set_buffer(function.position);
            (void)vesk::blocks::read_chromatogram(reader);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vesk::format::TaggedReader reader{vesk::io::MemorySource({data, size})};
        vesk::structure::JumpTable table;
        table.read(reader);
        if (!table.measurement_index_list) {
            return 0;
        }
        for (const auto& measurement : *table.measurement_index_list) {
            attempt([&] {
                const auto block =
                    vesk::analysis::read_function_index_block(reader, measurement.position);
                for (const auto& function : block.functions) {
                    attempt([&] { walk_function(reader, function); });
                }
            });
        }
    } catch (const vesk::Error&) {
    }
    return 0;
}
