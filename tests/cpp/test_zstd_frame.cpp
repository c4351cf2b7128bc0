/*
 * Compresses bytes with libzstd and checks that ZstdDecompressor restores them, whether or not the
 * frame header declares the content size. In the round trip one decompressor handles large and
 * small frames in turn, so nothing left from one frame may leak into the next.
 */
#include <gtest/gtest.h>
#include <zstd.h>

#include <vector>

#include "errors.hpp"
#include "io/zstd_frame.hpp"

namespace {

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data, bool with_size) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, with_size ? 1 : 0);
    // Room for the worst case lets a single ZSTD_e_end call finish the frame; a nonzero rest would
    // mean output still waiting to be flushed.
    std::vector<std::uint8_t> out(ZSTD_compressBound(data.size()));
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    ZSTD_outBuffer dst{out.data(), out.size(), 0};
    // The streaming API leaves the content size out of the header when asked to.
    const std::size_t rest = ZSTD_compressStream2(cctx, &dst, &in, ZSTD_e_end);
    ZSTD_freeCCtx(cctx);
    EXPECT_EQ(rest, 0u);
    out.resize(dst.pos);
    return out;
}

TEST(ZstdFrame, RoundTripsWithAndWithoutDeclaredSize) {
    std::vector<std::uint8_t> data(20'000'000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>((i * 7919) >> 5);
    }
    vesk::io::ZstdDecompressor d;
    for (bool with_size : {true, false}) {
        EXPECT_EQ(d.decompress(compress(data, with_size)), data) << with_size;
        std::vector<std::uint8_t> small{1, 2, 3};
        EXPECT_EQ(d.decompress(compress(small, with_size)), small) << with_size;
    }
}

TEST(ZstdFrame, EmptyContent) {
    vesk::io::ZstdDecompressor d;
    EXPECT_TRUE(d.decompress(compress({}, true)).empty());
}

}  // namespace
