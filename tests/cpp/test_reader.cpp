#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "errors.hpp"
#include "format/datetime.hpp"
#include "format/tagged_values.hpp"
#include "io/block_start.hpp"
#include "io/file_source.hpp"
#include "io/memory_source.hpp"
#include "temp_file.hpp"

namespace {

using vesk::format::TaggedReader;
using vesk::io::FileSource;
using vesk::io::MemorySource;
using vesk_test::TempFile;

// Bytes in memory that count how often they are read, and how many bytes.
class CountingSource final : public vesk::io::ByteSource {
  public:
    explicit CountingSource(const std::vector<std::uint8_t>& bytes)
        : ByteSource(std::string(), static_cast<std::int64_t>(bytes.size())), bytes_(bytes) {}
    void close() noexcept override { closed_ = true; }
    [[nodiscard]] bool closed() const override { return closed_; }
    int reads = 0;
    std::size_t delivered = 0;
    bool fail = false;  // the next reads fail as a disk error would
    // The bytes from here on are gone, as in a file that has shrunk since it was opened.
    std::size_t end = std::numeric_limits<std::size_t>::max();

  private:
    std::size_t read_some(std::int64_t position, std::uint8_t* out, std::size_t count) override {
        if (fail) {
            throw vesk::OsError(EIO, "");
        }
        ++reads;
        const auto at = static_cast<std::size_t>(position);
        count = at >= end ? 0 : std::min(count, end - at);
        std::memcpy(out, bytes_.data() + at, count);
        delivered += count;
        return count;
    }
    const std::vector<std::uint8_t>& bytes_;
    bool closed_ = false;
};

// Appends a compressed sub-buffer of `payload`: tagged int32 frame length, then the frame.
void append_block(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> frame(ZSTD_compressBound(payload.size()));
    frame.resize(ZSTD_compress(frame.data(), frame.size(), payload.data(), payload.size(), 1));
    const auto n = static_cast<std::uint32_t>(frame.size());
    out.push_back(0xC2);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(n >> shift));
    }
    out.insert(out.end(), frame.begin(), frame.end());
}

std::vector<std::uint8_t> random_bytes(std::size_t n, std::mt19937& rng) {
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) {
        b = static_cast<std::uint8_t>(rng());
    }
    return v;
}

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return v;
}

TEST(Reader, WindowMovesWithoutReloadOnlyWithMoreThanTwentyBytesLeft) {
    TempFile f(pattern(600000));
    TaggedReader r{FileSource(f.path())};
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
    TaggedReader r{MemorySource(data)};
    r.set_buffer(static_cast<std::int64_t>(at));
    EXPECT_EQ(r.read_int64(), -2);
    EXPECT_EQ(r.origin_of_local_position(), static_cast<std::int64_t>(at));
    EXPECT_EQ(r.absolute_position(), static_cast<std::int64_t>(at + 9));
}

TEST(Reader, ShortReadsAtTheEndAndLeadByteBeyondIt) {
    const std::vector<std::uint8_t> data{0x05, 0xC2, 0x01};
    TaggedReader r{MemorySource(data)};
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
    TaggedReader ok{MemorySource(below)};
    EXPECT_EQ(ok.read_string(), "\xED\x9F\xBF");
    const std::vector<std::uint8_t> surrogate{0xA8, 0x03, 0xED, 0xA0, 0x80};
    TaggedReader r{MemorySource(surrogate)};
    try {
        (void)r.read_string();
        FAIL() << "a surrogate was accepted";
    } catch (const vesk::TextDecodeError& e) {
        EXPECT_EQ(e.start, 0u);
        EXPECT_EQ(e.end, 1u);
    }
}

TEST(Reader, RunOfBlocksReadsTheSourceOncePerWindowNotPerBlock) {
    // 2000 incompressible blocks back to back, each holding its number, read as the block
    // decoders do: reposition, open, read, close.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> data;
    std::vector<std::int64_t> starts;
    constexpr int kBlocks = 2000;
    for (int k = 0; k < kBlocks; ++k) {
        starts.push_back(static_cast<std::int64_t>(data.size()));
        std::vector<std::uint8_t> payload = random_bytes(600, rng);
        std::memcpy(payload.data(), &k, sizeof k);
        append_block(data, payload);
    }
    starts.push_back(static_cast<std::int64_t>(data.size()));
    auto owned = std::make_unique<CountingSource>(data);
    CountingSource& source = *owned;
    TaggedReader r{std::move(owned)};
    for (int k = 0; k < kBlocks; ++k) {
        r.set_buffer(starts[k]);
        r.set_decompressed_buffer();
        int number = -1;
        std::memcpy(&number, r.get_bytes(sizeof number).data(), sizeof number);
        ASSERT_EQ(number, k);
        r.reset_decompressed_buffer();
        ASSERT_EQ(r.absolute_position(), starts[k + 1]);
    }
    EXPECT_LE(source.reads,
              static_cast<int>(data.size() / (TaggedReader::kDefaultBufferSize / 2)) + 2);
}

// Three windows of file with a 5000-byte incompressible block at offset 1000: once the block
// is closed, the window reaches about 5000 bytes past the first window's end.
struct BlockFile {
    BlockFile() {
        std::mt19937 rng(3);
        data = pattern(1000);
        append_block(data, random_bytes(5000, rng));
        after = static_cast<std::int64_t>(data.size());
        const std::vector<std::uint8_t> rest = pattern(3 * 262144);
        data.insert(data.end(), rest.begin(), rest.end());
    }
    void read_block(TaggedReader& r) const {
        r.set_buffer(1000);
        r.set_decompressed_buffer();
        r.reset_decompressed_buffer();
    }
    std::vector<std::uint8_t> data;
    std::int64_t after = 0;
};

TEST(Reader, ViewsStayWhereTheyAreWhenTheWindowIsCompleted) {
    // After a block the window reaches past what was read; completing it must not move the
    // bytes an earlier view points at.
    const BlockFile f;
    TaggedReader r{MemorySource(f.data)};
    f.read_block(r);
    const std::int64_t after = f.after;
    const std::vector<std::uint8_t>& data = f.data;
    const std::span<const std::uint8_t> first = r.get_bytes(8);
    const std::span<const std::uint8_t> next = r.get_bytes(262144 - 100);  // past the old end
    EXPECT_EQ(r.origin_of_local_position(), after);
    EXPECT_EQ(first.data(), r.buffer().data());
    EXPECT_EQ(next.data(), first.data() + 8);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), data.begin() + after + 8));
}

TEST(Reader, FailedReadOfTheWindowLeavesNothingBehind) {
    const BlockFile f;
    auto owned = std::make_unique<CountingSource>(f.data);
    CountingSource& source = *owned;
    TaggedReader r{std::move(owned)};
    f.read_block(r);
    const std::int64_t after = f.after;
    const std::vector<std::uint8_t>& data = f.data;
    r.set_buffer(262144 - 100);
    source.fail = true;
    EXPECT_THROW((void)r.get_bytes(200), vesk::OsError);  // past the bytes read so far
    source.fail = false;
    const std::span<const std::uint8_t> got = r.get_bytes(200);
    EXPECT_EQ(r.origin_of_local_position(), after);
    ASSERT_EQ(got.size(), 200U);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), data.begin() + 262144 - 100));
}

TEST(Reader, ClosedSourceFailsOnlyWhenIoIsNeeded) {
    const std::vector<std::uint8_t> data = pattern(300000);
    TempFile f(data);
    TaggedReader from_file{FileSource(f.path())};
    TaggedReader from_memory{MemorySource(data)};
    for (TaggedReader* r : {&from_file, &from_memory}) {
        r->close();
        r->set_buffer(1000);  // inside the window: no I/O
        EXPECT_EQ(r->local_position(), 1000);
        EXPECT_THROW(r->set_buffer(290000), vesk::ClosedFileError);
    }
}

// Where a read of a block starts, a closed source is refused before anything is decoded,
// also for a position whose bytes the window still holds.
TEST(Reader, MovingToABlockRefusesAClosedSourceFirst) {
    vesk::io::Reader r{MemorySource(pattern(1000))};
    vesk::io::move_to_block(r, 10, "Block");
    EXPECT_EQ(r.local_position(), 10);
    r.close();
    EXPECT_THROW(vesk::io::move_to_block(r, 20, "Block"), vesk::ClosedFileError);
    EXPECT_THROW(vesk::io::move_to_block(r, -1, "Block"), vesk::ClosedFileError);
    EXPECT_EQ(r.local_position(), 10);
}

// A run read in pieces gives the bytes get_bytes gives and leaves the cursor and the window as
// it does: runs inside the bytes read so far, past them, past the window's end (which reloads
// it), past the end of the file, from a cursor beyond the window, of size 0 and negative, in a
// small file, and in a file that has shrunk since it was opened.
TEST(Reader, RunReadInPiecesIsTheRunGetBytesReads) {
    constexpr std::int64_t kWindow = TaggedReader::kDefaultBufferSize;
    constexpr std::int64_t kPiece = TaggedReader::kPieceSize;
    const std::vector<std::uint8_t> big = pattern(5 * kPiece + 333);
    const std::vector<std::uint8_t> small = pattern(5000);
    const auto length = static_cast<std::int64_t>(big.size());
    struct Case {
        const std::vector<std::uint8_t>* data;
        std::int64_t position, required, skip, run;
        std::size_t shrunk_to;  // 0: the file keeps its length
    };
    const std::vector<Case> cases{
        {&big, 0, 0, 0, 1000, 0},
        {&big, 0, 0, 10, kWindow, 0},               // past the window: reloaded
        {&big, 100, 3 * kPiece, 0, 3 * kPiece, 0},  // a long window, read in pieces
        {&big, 100, 3 * kPiece, 0, 2 * kPiece + 5, 0},
        {&big, 100, 3 * kPiece, kPiece, 2 * kPiece + 9, 0},  // past the long window's end
        {&big, 4000, 4 * kPiece, 0, 8 * kPiece, 0},          // past the end of the file
        {&big, length - 10, 0, 0, 3 * kPiece, 0},
        {&big, 0, 0, 2 * kWindow, 100, 0},  // from beyond the window
        {&big, 100, 3 * kPiece, 0, 0, 0},
        {&big, 100, 3 * kPiece, 50, -20, 0},
        {&small, 10, 4000, 0, 4900, 0},
        {&big, 100, 3 * kPiece, 0, 3 * kPiece, 2 * kPiece + 17},  // shrunk inside the run
        {&big, 100, 3 * kPiece, 0, 3 * kPiece, 100 + kWindow},
        {&big, 100, 0, 0, 2 * kPiece, kPiece},           // shrunk past the window, inside the run
        {&big, 100, 3 * kPiece, 0, kPiece, 2 * kPiece},  // shrunk past the run
        {&big, 100, 3 * kPiece, kPiece, 2 * kPiece + 9, 2 * kPiece + 500},
        {&big, 100, 3 * kPiece, kPiece, kPiece + 50, kPiece + 1100},  // found short: reloaded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases.data()));
        auto eager_owned = std::make_unique<CountingSource>(*c.data);
        auto pieces_owned = std::make_unique<CountingSource>(*c.data);
        CountingSource& pieces_source = *pieces_owned;
        if (c.shrunk_to != 0) {
            eager_owned->end = c.shrunk_to;
            pieces_owned->end = c.shrunk_to;
        }
        TaggedReader eager{std::move(eager_owned)};
        TaggedReader in_pieces{std::move(pieces_owned)};
        for (TaggedReader* r : {&eager, &in_pieces}) {
            r->set_buffer(c.position, c.required);
            r->skip_bytes(c.skip);
        }
        const std::size_t delivered_before = pieces_source.delivered;
        const std::span<const std::uint8_t> expected = eager.get_bytes(c.run);
        std::vector<std::uint8_t> got;
        in_pieces.get_bytes_in_pieces(c.run, [&got](std::span<const std::uint8_t> piece) {
            got.insert(got.end(), piece.begin(), piece.end());
        });
        EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin(), expected.end()));
        // The run's bytes are read once, and no more of the window than a default window
        // (a negative size slices from the buffer's end, which reads the whole window).
        if (c.run >= 0) {
            EXPECT_LE(pieces_source.delivered - delivered_before,
                      got.size() + static_cast<std::size_t>(kWindow));
        }
        EXPECT_EQ(in_pieces.local_position(), eager.local_position());
        EXPECT_EQ(in_pieces.origin_of_local_position(), eager.origin_of_local_position());
        const std::span<const std::uint8_t> eager_window = eager.buffer();
        const std::span<const std::uint8_t> window = in_pieces.buffer();
        EXPECT_TRUE(
            std::equal(window.begin(), window.end(), eager_window.begin(), eager_window.end()));
    }
}

// A long window is read as far as the reads and moves in it reach, a default window at a
// time, and whole when the buffer is looked at; no byte of it is read twice.
TEST(Reader, LongWindowIsReadAsFarAsItsReadsReach) {
    const std::vector<std::uint8_t> data = pattern(4 << 20);
    auto owned = std::make_unique<CountingSource>(data);
    CountingSource& source = *owned;
    TaggedReader r{std::move(owned)};
    constexpr auto kWindow = static_cast<std::size_t>(TaggedReader::kDefaultBufferSize);
    r.set_buffer(0, 3 << 20);
    const std::span<const std::uint8_t> value = r.get_bytes(300000);
    EXPECT_TRUE(std::equal(value.begin(), value.end(), data.begin()));
    EXPECT_EQ(source.delivered, 2 * kWindow);
    r.set_buffer(600000);  // more than 20 bytes of the window lie past it: no reload
    EXPECT_EQ(r.origin_of_local_position(), 0);
    EXPECT_EQ(source.delivered, 3 * kWindow);
    EXPECT_EQ(r.buffer().size(), std::size_t{3} << 20);
    EXPECT_EQ(source.delivered, std::size_t{3} << 20);
    EXPECT_EQ(r.buffer()[(3 << 20) - 1], data[(3 << 20) - 1]);

    // A value across the end of a long window reloads one as long from the value on, read as
    // far as the value reaches.
    auto owned_again = std::make_unique<CountingSource>(data);
    CountingSource& again = *owned_again;
    TaggedReader across{std::move(owned_again)};
    across.set_buffer(0, 1 << 20);
    across.set_buffer((1 << 20) - 25);
    EXPECT_EQ(again.delivered, (std::size_t{1} << 20) - 4);
    const std::span<const std::uint8_t> crossing = across.get_bytes(30);
    EXPECT_EQ(across.origin_of_local_position(), (1 << 20) - 25);
    EXPECT_TRUE(std::equal(crossing.begin(), crossing.end(), data.begin() + (1 << 20) - 25,
                           data.begin() + (1 << 20) + 5));
    EXPECT_EQ(again.delivered, (std::size_t{1} << 20) + kWindow);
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
