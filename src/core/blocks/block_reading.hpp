// Small readers shared by the block decoders: point counts, packed arrays taken from the
// reader's buffer, and the option and count refusals with their exact texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors.hpp"
#include "format/packed.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

// A stored point count. Counts are signed in the file; a negative one is refused here, before
// it can become a negative byte count that moves the cursor backwards.
[[nodiscard]] inline std::int64_t read_point_count(format::TaggedReader& reader) {
    const std::int64_t n = reader.read_int32();
    if (n < 0) {
        throw FormatError("Number of points is not correct. Value = " + std::to_string(n));
    }
    return n;
}

[[noreturn]] inline void throw_option_error(const char* what, std::int64_t option) {
    throw FormatError(std::string(what) + " is not correct. Value = " + std::to_string(option));
}

// Byte-planar arrays of n values at the cursor (n >= 0). The bytes are decoded before the
// next read can move the window.
inline void read_planar_int32(format::TaggedReader& reader, std::int64_t n,
                              std::vector<std::int32_t>& out) {
    format::decode_planar_int32(reader.get_bytes(4 * n), n, out);
}

inline void read_planar_int64(format::TaggedReader& reader, std::int64_t n,
                              std::vector<std::int64_t>& out) {
    format::decode_planar_int64(reader.get_bytes(8 * n), n, out);
}

// A raw little-endian float32 array of n values at the cursor.
inline void read_float32_array(format::TaggedReader& reader, std::int64_t n,
                               std::vector<double>& out) {
    format::unpack_float32(reader.get_bytes(4 * n), n, out);
}

// Per-thread scratch arrays, reused from call to call so that decoding a run allocates only
// its results.
struct Scratch {
    std::vector<std::int32_t> int32_a;
    std::vector<std::int32_t> int32_b;
    std::vector<std::int64_t> int64_a;
    std::vector<std::int64_t> int64_b;
    std::vector<double> double_a;
    std::vector<double> double_b;
    // Copies of arrays read from the file window (see take_bytes).
    std::vector<std::uint8_t> bytes_a;
    std::vector<std::uint8_t> bytes_b;
};

[[nodiscard]] inline Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

}  // namespace vesk::blocks
