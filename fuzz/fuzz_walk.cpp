// libFuzzer target: open arbitrary bytes as a Vesk file and walk every tagged value, including
// the content of compressed sub-buffers. Any failure must surface as a vesk::Error (or a
// std::bad_alloc that the limits make impossible): crashes, hangs and sanitizer reports are
// bugs.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "errors.hpp"
#include "io/file_source.hpp"
#include "io/reader.hpp"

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
    const int fd = memfd_create("vesk-fuzz", 0);
    if (fd < 0) {
        return 0;
    }
    if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        vesk::io::Reader reader{vesk::io::FileSource(path)};
        walk(reader, 10000);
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
    close(fd);
    return 0;
}
