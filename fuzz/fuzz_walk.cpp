// libFuzzer target: open arbitrary bytes as a Vesk file, walk every tagged value (including
// the content of compressed sub-buffers) and decode a chromatogram, spectrum and DAD block at
// every begin marker. Any failure must surface as a vesk::Error (or a
// std::bad_alloc that the limits make impossible): crashes, hangs and sanitizer reports are
// bugs.

#include <cstddef>
#include <cstdint>
#include <string>

#include "blocks/chromatogram.hpp"
#include "blocks/dad.hpp"
#include "blocks/spectrum.hpp"
#include "errors.hpp"
#include "io/file_source.hpp"
#include "io/reader.hpp"
#include "memory_file.hpp"

namespace {

// Walks tagged values until the data ends or a value is refused; steps into compressed
// sub-buffers when the next values look like one.
void walk(vesk::io::Reader& reader, int budget) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vesk::fuzz::MemoryFile file(data, size);
    if (!file.ok()) {
        return 0;
    }
    try {
        vesk::io::Reader reader{vesk::io::FileSource(file.path())};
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
