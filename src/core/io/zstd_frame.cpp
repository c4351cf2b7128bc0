#include "io/zstd_frame.hpp"

#define ZSTD_STATIC_LINKING_ONLY  // ZSTD_decompressBound
#include <zstd.h>

#include <algorithm>
#include <optional>
#include <string>

#include "errors.hpp"

namespace vesk::io {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw ZstdError("Zstandard frame " + what);
}

void check(std::size_t code, const char* stage) {
    if (ZSTD_isError(code) != 0) {
        fail(std::string("could not be decompressed (") + stage + "): " + ZSTD_getErrorName(code));
    }
}

// The declared content size of a frame that plainly passes every check of decompress_into up to
// its one-shot decompression, or nothing when that is not plain at once. Found from one parse
// of the frame header and a walk over the block headers, where the checks themselves parse the
// header three times and walk the blocks twice: for the small frames of most blocks, that was
// a fifth of their cost. Plain: a whole Zstandard frame (no skippable one) that declares its
// size, up to `limit` and kOneShotLimit, and whose blocks (of a valid type, each within the
// frame) and checksum end exactly at its end, so that ZSTD_findFrameCompressedSize gives the
// frame's size; and blocks that can hold the declared size, as many times the frame's block
// size, so that no bound of ZSTD_decompressBound lies below it. Anything else takes the checks
// one by one, which say what is wrong.
std::optional<std::size_t> plainly_sized(std::span<const std::uint8_t> frame, std::size_t limit) {
    ZSTD_frameHeader header;
    if (ZSTD_getFrameHeader(&header, frame.data(), frame.size()) != 0 ||
        header.frameType != ZSTD_frame || header.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN ||
        header.frameContentSize > std::min<unsigned long long>(limit, kOneShotLimit)) {
        return std::nullopt;
    }
    constexpr std::size_t kBlockHeader = 3;
    constexpr unsigned kRle = 1;
    constexpr unsigned kReserved = 3;
    std::size_t at = header.headerSize;
    unsigned long long blocks = 0;
    while (true) {
        if (frame.size() - at < kBlockHeader) {
            return std::nullopt;
        }
        const std::uint32_t block = static_cast<std::uint32_t>(frame[at]) |
                                    static_cast<std::uint32_t>(frame[at + 1]) << 8 |
                                    static_cast<std::uint32_t>(frame[at + 2]) << 16;
        const unsigned type = (block >> 1) & 3;
        if (type == kReserved) {
            return std::nullopt;
        }
        const std::size_t size = type == kRle ? 1 : block >> 3;
        if (size > frame.size() - at - kBlockHeader) {
            return std::nullopt;
        }
        at += kBlockHeader + size;
        ++blocks;
        if ((block & 1) != 0) {
            break;
        }
    }
    if (header.checksumFlag != 0) {
        at += 4;
    }
    if (at != frame.size() || header.frameContentSize > blocks * header.blockSizeMax) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(header.frameContentSize);
}

// One-shot decompression of a frame of `declared` content bytes into `out`.
template <typename Buffer>
void decompress_whole(ZSTD_DCtx* ctx, std::span<const std::uint8_t> frame, std::size_t declared,
                      Buffer& out) {
    // Resized, not cleared first: a std::vector zero-fills only the room beyond the old
    // content (a reused buffer usually has room enough), a ByteBuffer nothing, before the
    // frame overwrites it all.
    out.resize(declared);
    const std::size_t n =
        ZSTD_decompressDCtx(ctx, out.data(), out.size(), frame.data(), frame.size());
    check(n, "one-shot");
    if (n != out.size()) {
        fail("holds less content than it declares");
    }
}

}  // namespace

void ZstdDecompressor::Deleter::operator()(ZSTD_DCtx_s* ctx) const noexcept {
    ZSTD_freeDCtx(ctx);
}

ZstdDecompressor::ZstdDecompressor() : ctx_(ZSTD_createDCtx()) {
    if (!ctx_) {
        throw std::bad_alloc();
    }
}

ZstdDecompressor::~ZstdDecompressor() = default;
ZstdDecompressor::ZstdDecompressor(ZstdDecompressor&&) noexcept = default;
ZstdDecompressor& ZstdDecompressor::operator=(ZstdDecompressor&&) noexcept = default;

template <typename Buffer>
void ZstdDecompressor::decompress_into(std::span<const std::uint8_t> frame, Buffer& out) {
    const void* src = frame.data();
    const std::size_t src_size = frame.size();
    const std::size_t limit = content_limit(src_size);
    if (const std::optional<std::size_t> declared = plainly_sized(frame, limit)) {
        decompress_whole(ctx_.get(), frame, *declared, out);
        return;
    }

    // The frame must be whole and alone: its own walk over the block headers gives its length.
    const std::size_t frame_size = ZSTD_findFrameCompressedSize(src, src_size);
    if (ZSTD_isError(frame_size) != 0) {
        fail(std::string("is damaged or truncated: ") + ZSTD_getErrorName(frame_size));
    }
    if (frame_size != src_size) {
        fail("is followed by " + std::to_string(src_size - frame_size) + " unexpected bytes");
    }

    const unsigned long long declared = ZSTD_getFrameContentSize(src, src_size);
    if (declared == ZSTD_CONTENTSIZE_ERROR) {
        fail("has a damaged header");
    }
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN) {
        const unsigned long long bound = ZSTD_decompressBound(src, src_size);
        if (bound == ZSTD_CONTENTSIZE_ERROR || declared > bound) {
            fail("declares more content than its blocks can hold");
        }
        if (declared > limit) {
            fail("declares " + std::to_string(declared) +
                 " bytes of content, more than the limit of " + std::to_string(limit));
        }
        if (declared <= kOneShotLimit) {
            decompress_whole(ctx_.get(), frame, static_cast<std::size_t>(declared), out);
            return;
        }
    }

    // Streaming: the output grows with what the frame actually yields. The first
    // kOneShotLimit bytes go straight into `out`; beyond them the output goes into pieces of
    // that size, joined once the frame is whole, so a frame refused at its limit never held
    // more than the limit (a growing contiguous buffer would hold old and new copies at once).
    out.clear();
    check(ZSTD_DCtx_reset(ctx_.get(), ZSTD_reset_session_only), "reset");
    ZSTD_inBuffer in{src, src_size, 0};
    std::vector<Buffer> pieces;
    std::size_t produced = 0;
    std::size_t step = ZSTD_DStreamOutSize();
    while (true) {
        Buffer* target = &out;
        if (out.size() >= kOneShotLimit) {
            if (pieces.empty() || pieces.back().size() == kOneShotLimit) {
                pieces.emplace_back().reserve(kOneShotLimit);
            }
            target = &pieces.back();
        }
        const std::size_t held = target->size();
        const std::size_t room =
            target == &out ? std::min(step, kOneShotLimit - held) : kOneShotLimit - held;
        target->resize(held + room);
        ZSTD_outBuffer dst{target->data() + held, room, 0};
        const std::size_t ret = ZSTD_decompressStream(ctx_.get(), &dst, &in);
        check(ret, "stream");
        target->resize(held + dst.pos);
        produced += dst.pos;
        if (produced > limit) {
            fail("holds more content than the limit of " + std::to_string(limit));
        }
        if (ret == 0) {
            break;
        }
        if (in.pos == in.size && dst.pos < dst.size) {
            fail("is truncated");
        }
        if (dst.pos == dst.size && step < kOneShotLimit) {
            step *= 2;
        }
    }
    if (!pieces.empty()) {
        std::size_t at = out.size();
        out.resize(produced);
        for (const auto& piece : pieces) {
            std::copy(piece.begin(), piece.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
            at += piece.size();
        }
    }
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && produced != declared) {
        fail("holds other content than it declares");
    }
}

void ZstdDecompressor::decompress(std::span<const std::uint8_t> frame,
                                  std::vector<std::uint8_t>& out) {
    decompress_into(frame, out);
}

void ZstdDecompressor::decompress(std::span<const std::uint8_t> frame, ByteBuffer& out) {
    decompress_into(frame, out);
}

}  // namespace vesk::io
