// Decompression of one whole Zstandard frame, with the limits that keep a crafted frame from
// allocating without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "io/byte_buffer.hpp"

struct ZSTD_DCtx_s;

namespace vesk::io {

// Largest decompressed block the library accepts: 1 GiB. A real block holds one spectrum, one
// chromatogram or one index block; anything larger is treated as damage.
inline constexpr std::size_t kMaxDecompressedSize = std::size_t{1} << 30;

// A frame may also yield no more than kMaxExpansion times its own size, beyond the first
// kExpansionAllowance bytes that any frame may yield: a few kilobytes of crafted frame can
// otherwise expand to the whole 1 GiB limit and take that much memory before anything could
// refuse it. Real blocks compress a few times, runs of zeros a few hundred times; any block of
// up to 64 MiB is accepted whatever its ratio.
inline constexpr std::size_t kMaxExpansion = 1024;
inline constexpr std::size_t kExpansionAllowance = std::size_t{64} << 20;

// The most content a frame of `frame_size` bytes may yield.
[[nodiscard]] constexpr std::size_t content_limit(std::size_t frame_size) {
    const std::size_t by_ratio = frame_size > kMaxDecompressedSize / kMaxExpansion
                                     ? kMaxDecompressedSize
                                     : frame_size * kMaxExpansion;
    const std::size_t limit = by_ratio > kExpansionAllowance ? by_ratio : kExpansionAllowance;
    return limit < kMaxDecompressedSize ? limit : kMaxDecompressedSize;
}

// Frames that declare at most this many bytes are decompressed in one call into a buffer of
// the declared size; larger or undeclared ones are streamed, so memory grows only with the
// bytes that the frame really produces.
inline constexpr std::size_t kOneShotLimit = std::size_t{8} << 20;

// One decompression context, reused for every frame.
class ZstdDecompressor {
  public:
    ZstdDecompressor();
    ~ZstdDecompressor();
    ZstdDecompressor(const ZstdDecompressor&) = delete;
    ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;
    ZstdDecompressor(ZstdDecompressor&&) noexcept;
    ZstdDecompressor& operator=(ZstdDecompressor&&) noexcept;

    // Decompresses `frame`, which must be exactly one Zstandard frame, into `out` (replaced,
    // not appended to). Throws ZstdError on a damaged, truncated or refused frame.
    void decompress(std::span<const std::uint8_t> frame, std::vector<std::uint8_t>& out);
    // The same into a buffer whose new room is not zero-filled first: the frame overwrites it.
    void decompress(std::span<const std::uint8_t> frame, ByteBuffer& out);

    [[nodiscard]] std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> frame) {
        std::vector<std::uint8_t> out;
        decompress(frame, out);
        return out;
    }

  private:
    template <typename Buffer>
    void decompress_into(std::span<const std::uint8_t> frame, Buffer& out);

    struct Deleter {
        void operator()(ZSTD_DCtx_s* ctx) const noexcept;
    };
    std::unique_ptr<ZSTD_DCtx_s, Deleter> ctx_;
};

}  // namespace vesk::io
