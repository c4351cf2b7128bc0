// Decompression of one whole Zstandard frame, with the limits that keep a crafted frame from
// allocating without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct ZSTD_DCtx_s;

namespace vesk::io {

// Largest decompressed block the library accepts: 1 GiB. A real block holds one spectrum, one
// chromatogram or one index block; anything larger is treated as damage.
inline constexpr std::size_t kMaxDecompressedSize = std::size_t{1} << 30;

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

    [[nodiscard]] std::vector<std::uint8_t> decompress(std::span<const std::uint8_t> frame) {
        std::vector<std::uint8_t> out;
        decompress(frame, out);
        return out;
    }

  private:
    struct Deleter {
        void operator()(ZSTD_DCtx_s* ctx) const noexcept;
    };
    std::unique_ptr<ZSTD_DCtx_s, Deleter> ctx_;
};

}  // namespace vesk::io
