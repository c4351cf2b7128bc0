// Exact decimal scaling against quotients computed with exact rational arithmetic (Python's
// fractions / int true division) and written as hexadecimal doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "format/scaling.hpp"
#include "testing/reference.hpp"

namespace {

using vesk::format::decimal_text;
using vesk::format::DecimalScale;
using vesk::format::Int128;
using vesk::format::scale_down_slow;
using vesk::testing::scale_down;
using vesk::testing::scale_down_wide;

Int128 big(std::int64_t high, std::uint64_t low) {
    return static_cast<Int128>((static_cast<unsigned __int128>(high) << 64) | low);
}

struct Case {
    Int128 x;
    std::int64_t p;
    double expected;
};

const Case kCases[] = {
    {1, 0, 0x1.0000000000000p+0},
    {3, 1, 0x1.3333333333333p-2},
    {-7, 3, -0x1.cac083126e979p-8},
    {9007199254740992, 22, 0x1.e392010175ee6p-21},
    {9007199254740993, 0, 0x1.0000000000000p+53},
    {9007199254740993, 3, 0x1.0624dd2f1a9fcp+43},
    {100000000000000003, 2, 0x1.c6bf526340000p+49},
    {123456789, 23, 0x1.63d708192711bp-50},
    {-123456789, 40, -0x1.0068e3596f1a7p-106},
    {1, 400, 0.0},
    {-1, 400, -0.0},
    {5, 324, 0x0.0000000000001p-1022},
    {25, 325, 0x0.0000000000001p-1022},
    {big(68719476736, 12345), 30, 0x1.4484bfeebc2a0p+0},
    {big(-72057594037927937, 18446744073709551609ULL), 5, -0x1.4f8b588e368f1p+103},
    {1, 65535, 0.0},
    {9223372036854775807, 18, 0x1.2725dd1d243acp+3},
    {big(-1, 9223372036854775808ULL), 17, -0x1.70ef54646d497p+6},
    {0, 500, 0.0},
    {9007199254740993, 22, 0x1.e392010175ee7p-21},
    {4503599627370497, 1, 0x1.999999999999bp+48},
    // Just above a midpoint of doubles; a wider intermediate rounds it onto the midpoint, and
    // then ties-to-even takes the neighbour below.
    {big(1, 2049), 0, 0x1.0000000000001p+64},
    {-big(1, 2049), 0, -0x1.0000000000001p+64},
};

void expect_same(double actual, double expected) {
    // Bit equality: the sign of zero matters too.
    EXPECT_EQ(std::signbit(actual), std::signbit(expected));
    EXPECT_EQ(actual, expected) << std::hexfloat << actual << " vs " << expected;
}

TEST(Scaling, WideAndSlowPathsAreCorrectlyRounded) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<double>(c.x));
        SCOPED_TRACE(c.p);
        expect_same(scale_down_wide(c.x, c.p), c.expected);
        expect_same(scale_down_slow(c.x, c.p), c.expected);
        expect_same(DecimalScale(c.p).wide(c.x), c.expected);
        if (c.x >= INT64_MIN && c.x <= INT64_MAX) {
            expect_same(scale_down(static_cast<std::int64_t>(c.x), c.p), c.expected);
            expect_same(DecimalScale(c.p)(static_cast<std::int64_t>(c.x)), c.expected);
        }
    }
}

TEST(Scaling, FastPathAgreesWithSlowPathAtItsLimits) {
    // The fast path is taken for |x| <= 2^53 and p <= 22; it must agree with the exact path.
    const std::int64_t limit = std::int64_t{1} << 53;
    const std::int64_t xs[] = {1, 7, 999999999, limit - 1, limit, -limit, 123456789012345};
    for (std::int64_t x : xs) {
        for (std::int64_t p = 0; p <= 22; ++p) {
            expect_same(scale_down(x, p), scale_down_slow(x, p));
            expect_same(DecimalScale(p)(x), scale_down_slow(x, p));
        }
    }
}

TEST(DecimalText, WholeRangeOf128Bits) {
    EXPECT_EQ(decimal_text(0), "0");
    EXPECT_EQ(decimal_text(-1), "-1");
    EXPECT_EQ(decimal_text(big(1, 0)), "18446744073709551616");
    const Int128 most_negative = big(INT64_MIN, 0);
    EXPECT_EQ(decimal_text(most_negative), "-170141183460469231731687303715884105728");
    EXPECT_EQ(decimal_text(big(INT64_MAX, UINT64_MAX)), "170141183460469231731687303715884105727");
}

}  // namespace
