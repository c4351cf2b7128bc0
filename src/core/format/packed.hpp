// Packed number arrays of the efficient encodings: byte-planar int32/int64 arrays (plane k
// holds byte k, most significant first, of every value), raw little-endian float arrays, and
// the compression-ready integer codes.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace vesk::format {

// Raw float arrays are copied byte for byte into native doubles and floats.
static_assert(std::endian::native == std::endian::little);

// Decodes `count` values from the planes in `bytes` into `out` (resized to count; a count
// <= 0 gives an empty array). Bytes beyond width * count are ignored. Fewer bytes than
// width * count throw IndexError (a byte look-up), the failure of looking at the first missing
// byte; `out` is left untouched then.
void decode_planar_int32(std::span<const std::uint8_t> bytes, std::int64_t count,
                         std::vector<std::int32_t>& out);
void decode_planar_int64(std::span<const std::uint8_t> bytes, std::int64_t count,
                         std::vector<std::int64_t>& out);

// Unpacks exactly `count` little-endian binary32 / binary64 values, widened to double.
// Any other byte count throws UnpackSizeError, as the standard library's unpacking of `count`
// values does.
void unpack_float32(std::span<const std::uint8_t> bytes, std::int64_t count,
                    std::vector<double>& out);
void unpack_float64(std::span<const std::uint8_t> bytes, std::int64_t count,
                    std::vector<double>& out);

// The integer a compression-ready code stands for (zig-zag below 2^30, negative codes above).
// Defined for every int64 code whose result fits; the file's codes are int32.
[[nodiscard]] constexpr std::int64_t from_compression_ready(std::int64_t code) {
    if (code >= 0) {
        return (code % 2 == 0) ? -(code / 2) : code / 2 + 1;
    }
    return (code % 2 == 0) ? code / 2 + 2147483648LL : -((code + 1) / 2) - 2147483648LL;
}

// The inverse mapping; for 32-bit values the result can leave the int32 range
// (-1073741824 gives -2147483649, which still decodes back). 128-bit so that no int64 input
// overflows.
[[nodiscard]] constexpr __int128 to_compression_ready(std::int64_t value) {
    const __int128 v = value;
    if (v > 0) {
        return v > 1073741823 ? 2 * v - 4294967296LL : 2 * v - 1;
    }
    return v < -1073741823 ? -2 * v - 1 - 4294967296LL : -2 * v;
}

}  // namespace vesk::format
