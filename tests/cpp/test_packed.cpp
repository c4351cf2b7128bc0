// Byte-planar arrays, raw float arrays and the compression-ready integer codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "errors.hpp"
#include "format/packed.hpp"

namespace {

using namespace vesk::format;
using Bytes = std::vector<std::uint8_t>;

TEST(Planar, Int32Examples) {
    std::vector<std::int32_t> out{99};
    // Each plane holds one byte of every value, most significant plane first. With count 2 the
    // pairs 00 FF, 00 FF, 00 FF, 01 FE give 0x00000001 and 0xFFFFFFFE, that is 1 and -2. The 99
    // already in out must be replaced, not appended to.
    decode_planar_int32(Bytes{0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x01, 0xFE}, 2, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{1, -2}));
    decode_planar_int32(Bytes{0x7F, 0xFF, 0xFF, 0xFF}, 1, out);
    EXPECT_EQ(out, (std::vector<std::int32_t>{2147483647}));
    decode_planar_int32(Bytes{0x80, 0x00, 0x00, 0x00, 0xAA}, 1, out);  // extra byte ignored
    EXPECT_EQ(out, (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min()}));
}

TEST(Planar, Int64Examples) {
    std::vector<std::int64_t> out;
    decode_planar_int64(Bytes{0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00,
                              0xFF, 0x00, 0xFF, 0x05, 0xFB},
                        2, out);
    EXPECT_EQ(out, (std::vector<std::int64_t>{5, -5}));
    decode_planar_int64(Bytes{0x80, 0, 0, 0, 0, 0, 0, 0}, 1, out);
    EXPECT_EQ(out, (std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min()}));
}

TEST(Planar, EmptyNegativeAndShortInputs) {
    std::vector<std::int32_t> out{1, 2};
    decode_planar_int32(Bytes{}, 0, out);
    EXPECT_TRUE(out.empty());
    // A negative count counts as zero even when bytes are present, so it clears out instead of
    // throwing.
    decode_planar_int32(Bytes{1, 2, 3, 4}, -3, out);
    EXPECT_TRUE(out.empty());
    // Two values need 8 bytes and 7 are given. The count of 2^62 below needs 2^64 bytes, a product
    // that wraps to 0 in 64 bits and would pass a plain comparison.
    EXPECT_THROW(decode_planar_int32(Bytes{1, 2, 3, 4, 5, 6, 7}, 2, out), vesk::IndexError);
    // A hostile count must not overflow the size check.
    EXPECT_THROW(decode_planar_int32(Bytes{1, 2, 3, 4}, std::int64_t{1} << 62, out),
                 vesk::IndexError);
    std::vector<std::int64_t> wide;
    EXPECT_THROW(decode_planar_int64(Bytes(15, 0), 2, wide), vesk::IndexError);
}

TEST(FloatArrays, UnpackAndSizeErrors) {
    std::vector<double> out;
    // Here each value's bytes lie together, least significant first: 00 00 80 3F is 0x3F800000, or
    // 1.0.
    unpack_float32(Bytes{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0}, 2, out);
    EXPECT_EQ(out, (std::vector<double>{1.0, -2.0}));
    unpack_float32(Bytes{}, 0, out);
    EXPECT_TRUE(out.empty());
    try {
        unpack_float32(Bytes{0, 0, 0x80}, 1, out);
        FAIL();
    } catch (const vesk::UnpackSizeError& e) {
        EXPECT_EQ(e.expected, 4);  // the binding words it "unpack requires a buffer of 4 bytes"
    }
    // One surplus byte is an error too, whereas the planar decoders ignore it.
    EXPECT_THROW(unpack_float64(Bytes(9, 0), 1, out), vesk::UnpackSizeError);
}

TEST(CompressionReady, DecodeTable) {
    // Positive odd codes give (code + 1) / 2 and positive even codes -code / 2. Below zero the
    // parity swaps: -2 gives (2^32 - 2) / 2 = 2147483647, while the odd -1 gives the int32
    // minimum.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0},
        {1, 1},
        {2, -1},
        {3, 2},
        {4, -2},
        {-1, -2147483648LL},
        {-2, 2147483647},
        {2147483647, 1073741824},
        {-2147483648LL, 1073741824},
        {2147483646, -1073741823},
    };
    for (auto [code, value] : cases) {
        EXPECT_EQ(from_compression_ready(code), value) << code;
    }
}

TEST(CompressionReady, EncodeTableAndRoundTrip) {
    // The code of -1073741824 is one below the int32 range, so codes must not be narrowed to 32
    // bits. Decoding is not one-to-one: 2147483647 also decodes to 1073741824, but encoding yields
    // -2147483648.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {1, 1},
        {-1, 2},
        {1073741823, 2147483645},
        {1073741824, -2147483648LL},
        {2147483647, -2},
        {-1073741823, 2147483646},
        {-2147483648LL, -1},
        {-1073741824, -2147483649LL},
        {0, 0},
    };
    for (auto [value, code] : cases) {
        EXPECT_TRUE(to_compression_ready(value) == code) << value;
        EXPECT_EQ(from_compression_ready(static_cast<std::int64_t>(to_compression_ready(value))),
                  value);
    }
    // The odd step alternates even and odd values while sampling the int32 range. A 64-bit v lets
    // the last addition pass 2147483647 without overflow.
    for (std::int64_t v = -2147483648LL; v <= 2147483647LL; v += 65521) {
        EXPECT_EQ(from_compression_ready(static_cast<std::int64_t>(to_compression_ready(v))), v);
    }
}

}  // namespace
