// libFuzzer target: open arbitrary bytes as a Vesk file, walk every tagged value (including
// the content of compressed sub-buffers), decode a chromatogram, spectrum and DAD block at
// every begin marker, and read an index block at every index block marker, with the
// conditions and chromatograms of the spectra it lists. Any failure must surface as a vesk::Error
// (or a std::bad_alloc that the limits make impossible): crashes, hangs and sanitizer reports are
// bugs.

#include <cstddef>
#include <cstdint>
#include <string>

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
#include "testing/reference.hpp"

namespace {

// Walks tagged values until the data ends or a value is refused; steps into compressed
// sub-buffers when the next values look like one.
void walk(vesk::format::TaggedReader& reader, int budget) {
    while (budget-- > 0) {
        const auto buffer = reader.buffer();
        const auto position = reader.local_position();
        if (position < 0 || position >= static_cast<std::int64_t>(buffer.size())) {
            return;
        }
        if (buffer[static_cast<std::size_t>(position)] == 0xC2 && !reader.in_block()) {
            try {
                reader.set_decompressed_buffer();
                walk(reader, budget);
            } catch (const vesk::Error&) {
            }
            if (reader.in_block()) {
                reader.reset_decompressed_buffer();
            }
            continue;
        }
        reader.skip_object();
    }
}

// The analysis of the spectra that a spectrum index block lists: their conditions, and every
// chromatogram over them.
void analyse(vesk::format::TaggedReader& reader, std::int64_t position) {
    namespace analysis = vesk::analysis;
    const auto block = analysis::read_spectrum_index_block(reader, position);
    const auto groups =
        vesk::testing::group_conditions(vesk::records::QualDescription{}, block.entries);
    const std::vector<std::uint8_t> all(groups.values.size(), 1);
    const analysis::XicRequest requests[] = {{{100.0, 500.0}, std::nullopt, all},
                                             {{200.0, 210.0}, vesk::Window{0.0, 5.0}, all}};
    try {
        (void)analysis::multiple_xic(reader, block.entries, groups.spectrum_class, requests);
    } catch (const vesk::Error&) {
    }
    const double wavelengths[] = {190.0, 200.5, 210.0};
    for (const bool dad : {false, true}) {
        const auto axis = dad ? std::optional<std::span<const double>>(wavelengths) : std::nullopt;
        try {
            (void)analysis::dad_chromatogram(reader, block.entries, axis,
                                             vesk::Window{195.0, 205.0});
        } catch (const vesk::Error&) {
        }
        try {
            (void)analysis::dad_max_plot(reader, block.entries, axis, vesk::Window{195.0, 205.0},
                                         5.0);
        } catch (const vesk::Error&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        vesk::format::TaggedReader reader{vesk::io::MemorySource({data, size})};
        walk(reader, 10000);
        // Every block decoder at every begin marker of the raw bytes.
        const double wavelengths[] = {190.0, 200.5, 210.0};
        for (std::size_t p = 0; p + 1 < size; ++p) {
            if (data[p] != 0x80 || (data[p + 1] != 13 && data[p + 1] != 15)) {
                continue;
            }
            for (int kind = 0; kind < 3; ++kind) {
                reader.set_buffer(static_cast<std::int64_t>(p));
                try {
                    if (kind == 0) {
                        (void)vesk::blocks::read_spectrum(reader);
                    } else if (kind == 1) {
                        (void)vesk::blocks::read_chromatogram(reader);
                    } else {
                        (void)vesk::blocks::read_dad_spectrum(reader, wavelengths);
                    }
                } catch (const vesk::Error&) {
                }
            }
        }
        // Both index blocks at their begin markers; descriptions with a trailer need a version.
        reader.set_version(3, 6, 0);
        for (std::size_t p = 0; p + 1 < size; ++p) {
            if (data[p] != 0x80 || (data[p + 1] != 26 && data[p + 1] != 32)) {
                continue;
            }
            try {
                if (data[p + 1] == 26) {
                    for (const auto& f : vesk::analysis::read_function_index_block(
                                             reader, static_cast<std::int64_t>(p))
                                             .functions) {
                        (void)vesk::analysis::kind_of(*f.function_description);
                    }
                } else {
                    analyse(reader, static_cast<std::int64_t>(p));
                }
            } catch (const vesk::Error&) {
            }
        }
        // Repositioning everywhere, with and without required sizes.
        for (std::int64_t p = 0; p < reader.stream_length(); p += 97) {
            reader.set_buffer(p, p % 3 == 0 ? 64 : 0);
            try {
                (void)reader.read_string();
            } catch (const vesk::Error&) {
            }
        }
    } catch (const vesk::Error&) {
    }
    return 0;
}
