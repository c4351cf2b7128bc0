#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.hpp"
#include "format/datetime.hpp"
#include "io/memory_source.hpp"
#include "io/file_source.hpp"
#include "io/reader.hpp"
#include "temp_file.hpp"

namespace {

using vesk::io::FileSource;
using vesk::io::MemorySource;
using vesk::io::Reader;
using vesk_test::TempFile;

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return v;
}

TEST(Reader, WindowMovesWithoutReloadOnlyWithMoreThanTwentyBytesLeft) {
    TempFile f(pattern(600000));
    Reader r{FileSource(f.path())};
    EXPECT_FALSE(r.is_small_file());
    EXPECT_EQ(r.buffer().size(), 262144u);
    r.set_buffer(262144 - 21);
    EXPECT_EQ(r.origin_of_local_position(), 0);
    EXPECT_EQ(r.local_position(), 262144 - 21);
    r.set_buffer(262144 - 20);
    EXPECT_EQ(r.origin_of_local_position(), 262144 - 20);
    EXPECT_EQ(r.local_position(), 0);
    EXPECT_EQ(r.buffer().size(), 262144u);
    EXPECT_EQ(r.buffer()[0], pattern(600000)[262144 - 20]);
    // Below the origin: reload.
    r.set_buffer(5);
    EXPECT_EQ(r.origin_of_local_position(), 5);
    // An explicit size always reloads exactly that window, and ensure keeps its size.
    r.set_buffer(100, 64);
    EXPECT_EQ(r.origin_of_local_position(), 100);
    EXPECT_EQ(r.buffer().size(), 64u);
    r.skip_bytes(60);
    r.ensure_buffer(4);
    EXPECT_EQ(r.origin_of_local_position(), 100);
    r.ensure_buffer(5);
    EXPECT_EQ(r.origin_of_local_position(), 160);
    EXPECT_EQ(r.buffer().size(), 64u);
    EXPECT_EQ(r.local_position(), 0);
}

TEST(Reader, ValueCrossingTheWindowEndIsReadWhole) {
    std::vector<std::uint8_t> data(300000, 0);
    const std::size_t at = 262144 - 3;
    data[at] = 0xC4;  // int64 -2
    for (std::size_t i = 1; i <= 8; ++i) {
        data[at + i] = 0xFF;
    }
    data[at + 1] = 0xFE;
    Reader r{MemorySource(data)};
    r.set_buffer(static_cast<std::int64_t>(at));
    EXPECT_EQ(r.read_int64(), -2);
    EXPECT_EQ(r.origin_of_local_position(), static_cast<std::int64_t>(at));
    EXPECT_EQ(r.absolute_position(), static_cast<std::int64_t>(at + 9));
}

TEST(Reader, ShortReadsAtTheEndAndLeadByteBeyondIt) {
    const std::vector<std::uint8_t> data{0x05, 0xC2, 0x01};
    Reader r{MemorySource(data)};
    EXPECT_TRUE(r.is_small_file());
    EXPECT_EQ(r.read_tiny_uint(), 5);
    EXPECT_EQ(r.read_int32(), 1);  // decoded from the one byte there is
    EXPECT_EQ(r.local_position(), 6);
    EXPECT_THROW((void)r.read_tiny_uint(), vesk::IndexError);
}

TEST(Reader, Utf8TextRefusesSurrogates) {
    // 0xA8 0x03: a UTF-8 text of three bytes. U+D7FF is the last code point before the
    // surrogates, U+D800 the first of them.
    const std::vector<std::uint8_t> below{0xA8, 0x03, 0xED, 0x9F, 0xBF};
    Reader ok{MemorySource(below)};
    EXPECT_EQ(ok.read_string(), "\xED\x9F\xBF");
    const std::vector<std::uint8_t> surrogate{0xA8, 0x03, 0xED, 0xA0, 0x80};
    Reader r{MemorySource(surrogate)};
    try {
        (void)r.read_string();
        FAIL() << "a surrogate was accepted";
    } catch (const vesk::TextDecodeError& e) {
        EXPECT_EQ(e.start, 0u);
        EXPECT_EQ(e.end, 1u);
    }
}

TEST(Reader, ClosedSourceFailsOnlyWhenIoIsNeeded) {
    const std::vector<std::uint8_t> data = pattern(300000);
    TempFile f(data);
    Reader from_file{FileSource(f.path())};
    Reader from_memory{MemorySource(data)};
    for (Reader* r : {&from_file, &from_memory}) {
        r->source().close();
        r->set_buffer(1000);  // inside the window: no I/O
        EXPECT_EQ(r->local_position(), 1000);
        EXPECT_THROW(r->set_buffer(290000), vesk::ClosedFileError);
    }
}

TEST(DateTime, TruncatedRoundedMillisecondsAndFields) {
    using vesk::format::datetime_from_ticks;
    const auto epoch = static_cast<std::uint64_t>(vesk::format::kEpochTicks);
    auto f = datetime_from_ticks(epoch);
    EXPECT_EQ(f.year, 1970);
    EXPECT_EQ(f.second, 0);
    // 2022-09-28 22:13:20.1234567
    const std::uint64_t t = epoch + 16644032001234567ULL;
    f = datetime_from_ticks(t | vesk::format::kUtcMask);
    EXPECT_EQ(f.year, 2022);
    EXPECT_EQ(f.month, 9);
    EXPECT_EQ(f.day, 28);
    EXPECT_EQ(f.hour, 22);
    EXPECT_EQ(f.minute, 13);
    EXPECT_EQ(f.second, 20);
    EXPECT_EQ(f.microsecond, 123456);
    EXPECT_TRUE(f.local_zone);
    // The last tick of a second after 2004: the double quotient rounds into the next second
    // while the microseconds come from the exact ticks.
    const std::uint64_t late = epoch + 16644032009999999ULL;
    f = datetime_from_ticks(late);
    EXPECT_EQ(f.second, 21);
    EXPECT_EQ(f.microsecond, 999999);
    // Negative milliseconds floor toward minus infinity.
    f = datetime_from_ticks(epoch - 15000);
    EXPECT_EQ(f.year, 1969);
    EXPECT_EQ(f.second, 59);
    EXPECT_EQ(f.microsecond, 998500);
    EXPECT_THROW((void)datetime_from_ticks(vesk::format::kTicksMask), vesk::YearRangeError);
}

TEST(DateTime, MillisecondsMatchCorrectlyRoundedQuotient) {
    // Values near the rounding boundary of the double quotient, checked against long double
    // (64-bit mantissa), which is exact enough to decide these cases.
    const auto epoch = static_cast<std::uint64_t>(vesk::format::kEpochTicks);
    for (std::uint64_t base : {16644032000000000ULL, 3000000000000000000ULL}) {
        for (std::uint64_t off = 9990; off < 10010; ++off) {
            const std::uint64_t diff = base + off;
            const long double exact = static_cast<long double>(diff) / 10000.0L;
            const auto rounded = static_cast<double>(exact);
            EXPECT_EQ(vesk::format::milliseconds_from_epoch(epoch + diff),
                      static_cast<std::int64_t>(rounded))
                << diff;
        }
    }
}

}  // namespace
