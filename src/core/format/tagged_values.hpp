// The tagged values of the format: each value starts with a lead byte that names its type (and
// for the short forms holds the value itself), followed by its little-endian bytes. Read at
// the cursor of the windowed reader (io/reader.hpp): TaggedReader is that cursor with the
// grammar on top, so decoders call reader.read_int32(). The grammar knows the cursor, never
// the other way round, and calls the cursor's inline members directly: on the hot path they
// inline into every read.
//
// A refused lead byte throws FormatError with the type's message and consumes nothing; a value
// cut short by the end of the data is decoded from the bytes there are, as the format's own
// converter does.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/enums.hpp"
#include "io/reader.hpp"

namespace vesk::format {

// The lead bytes of the fixed-width values and of the two booleans.
namespace lead {
inline constexpr std::uint8_t kInt16 = 0xC0;
inline constexpr std::uint8_t kUInt16 = 0xC1;
inline constexpr std::uint8_t kInt32 = 0xC2;
inline constexpr std::uint8_t kUInt32 = 0xC3;
inline constexpr std::uint8_t kInt64 = 0xC4;
inline constexpr std::uint8_t kUInt64 = 0xC5;
inline constexpr std::uint8_t kSingle = 0xC6;
inline constexpr std::uint8_t kDouble = 0xC7;
inline constexpr std::uint8_t kFalse = 0x3E;
inline constexpr std::uint8_t kTrue = 0x3F;
}  // namespace lead

// The unsigned value of little-endian bytes (at most eight).
[[nodiscard]] inline std::uint64_t little_endian(std::span<const std::uint8_t> d) {
    std::uint64_t v = 0;
    for (std::size_t i = d.size(); i-- > 0;) {
        v = (v << 8) | d[i];
    }
    return v;
}

// The float32 of four little-endian bytes, widened exactly.
[[nodiscard]] inline double widen_float(std::span<const std::uint8_t> d) {
    float f = 0;
    std::memcpy(&f, d.data(), sizeof f);
    return static_cast<double>(f);
}

class TaggedReader : public io::Reader {
  public:
    using io::Reader::Reader;

    // ---- scalar values and marker symbols
    [[nodiscard]] VeskSymbol read_vesk_symbol();
    // Reads a symbol and refuses it unless it is `expected`; no symbol equals nullopt (what a
    // caller passes for an object that is no marker at all).
    void confirm_vesk_symbol(std::optional<VeskSymbol> expected);
    [[nodiscard]] bool is_tiny_uint() const;
    [[nodiscard]] bool read_bool();
    [[nodiscard]] std::int64_t read_tiny_uint();
    [[nodiscard]] std::int64_t read_mini_uint();
    [[nodiscard]] std::int16_t read_int16();
    [[nodiscard]] std::uint16_t read_uint16();
    [[nodiscard]] std::int32_t read_int32();
    [[nodiscard]] std::uint32_t read_uint32();
    [[nodiscard]] std::uint32_t read_uint16_or_32();
    [[nodiscard]] std::int64_t read_int64();
    [[nodiscard]] std::uint64_t read_uint64();
    [[nodiscard]] double read_single();  // float32 widened exactly
    [[nodiscard]] double read_double();

    // ---- strings, segmented arrays, date-times
    // The text as UTF-8 bytes, already validated for its codec (TextDecodeError otherwise).
    [[nodiscard]] std::string read_string();
    [[nodiscard]] std::vector<std::int32_t> read_int32_array();
    [[nodiscard]] std::vector<std::int64_t> read_int64_array();
    [[nodiscard]] std::vector<double> read_single_array();
    // The raw tick count of a date-time value (see format/datetime.hpp for its meaning).
    [[nodiscard]] std::uint64_t read_datetime_ticks();

    // ---- skipping
    void skip_object();
    void skip_collection();

    // ---- compressed sub-buffers and untagged floats
    // Reads a tagged int32 length n and n bytes of one Zstandard frame at the cursor and
    // opens its decompressed content as the buffer.
    void set_decompressed_buffer();
    // `size` float32 values at the cursor, without a tag (UnpackSizeError when fewer than
    // 4 * size bytes remain).
    [[nodiscard]] std::vector<double> read_float_array(std::int64_t size);

  private:
    [[nodiscard]] std::int64_t read_twelve_bit();
    [[nodiscard]] std::span<const std::uint8_t> read_fixed(std::uint8_t lead, std::int64_t width,
                                                           const char* message);
    template <typename T, std::int64_t Width, typename Decode>
    [[nodiscard]] std::vector<T> read_segmented(std::uint8_t lead, Decode decode);
};

}  // namespace vesk::format
