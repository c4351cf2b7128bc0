// Packed arrays read where they lie. A decoder takes all of its arrays first (so a short
// block fails before any point exists), then computes points only as far as its sink wants.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "errors.hpp"
#include "format/packed.hpp"
#include "format/tagged_values.hpp"

namespace vesk::blocks {

// The next `size` bytes, valid until the decoder returns. Inside a decompressed block they are
// the block's own bytes (a block does not move while it is open); in the file window a later
// read may reload the window, so the bytes are copied into `keep`.
[[nodiscard]] inline std::span<const std::uint8_t> take_bytes(format::TaggedReader& reader,
                                                              std::int64_t size,
                                                              std::vector<std::uint8_t>& keep) {
    const std::span<const std::uint8_t> bytes = reader.get_bytes(size);
    if (reader.in_block()) {
        return bytes;
    }
    keep.assign(bytes.begin(), bytes.end());
    return keep;
}

// n byte-planar values of `Width` bytes; fewer bytes than Width * n fail as the look-up of
// the first missing byte does.
template <typename T, int Width>
class PlanarView {
  public:
    PlanarView() = default;
    PlanarView(format::TaggedReader& reader, std::int64_t n, std::vector<std::uint8_t>& keep) {
        const std::span<const std::uint8_t> bytes = take_bytes(reader, Width * n, keep);
        if (static_cast<std::uint64_t>(n) > bytes.size() / Width) {
            throw IndexError(IndexKind::kByte);
        }
        data_ = bytes.data();
        n_ = static_cast<std::size_t>(n);
    }

    [[nodiscard]] T operator[](std::size_t i) const {
        using U = std::make_unsigned_t<T>;
        U value = data_[i];
        for (int k = 1; k < Width; ++k) {
            value = static_cast<U>((value << 8) | data_[i + static_cast<std::size_t>(k) * n_]);
        }
        return static_cast<T>(value);
    }

    // Values [begin, begin + k) into out, each gathered from every plane in one pass (reads
    // that vectorise, and every value written once).
    void decode(std::size_t begin, std::size_t k, T* out) const {
        using U = std::make_unsigned_t<T>;
        const std::uint8_t* planes[Width];
        for (int w = 0; w < Width; ++w) {
            planes[w] = data_ + begin + static_cast<std::size_t>(w) * n_;
        }
        for (std::size_t j = 0; j < k; ++j) {
            U value = planes[0][j];
            for (int w = 1; w < Width; ++w) {
                value = static_cast<U>((value << 8) | planes[w][j]);
            }
            out[j] = static_cast<T>(value);
        }
    }

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t n_ = 0;
};

using Planar32 = PlanarView<std::int32_t, 4>;
using Planar64 = PlanarView<std::int64_t, 8>;

// n raw little-endian float32 or float64 values; any other byte count fails as unpacking n
// values does.
template <typename F>
class FloatView {
  public:
    FloatView() = default;
    FloatView(format::TaggedReader& reader, std::int64_t n, std::vector<std::uint8_t>& keep) {
        const auto size = static_cast<std::int64_t>(sizeof(F)) * n;
        const std::span<const std::uint8_t> bytes = take_bytes(reader, size, keep);
        if (bytes.size() != static_cast<std::size_t>(size)) {
            throw UnpackSizeError(size);
        }
        data_ = bytes.data();
    }

    [[nodiscard]] double operator[](std::size_t i) const {
        F value;
        std::memcpy(&value, data_ + sizeof(F) * i, sizeof(F));
        return value;
    }

    // Values [begin, begin + k) into out, as a source of points' values.
    void fill(std::size_t begin, std::size_t k, double* out) const {
        for (std::size_t j = 0; j < k; ++j) {
            out[j] = (*this)[begin + j];
        }
    }

  private:
    const std::uint8_t* data_ = nullptr;
};

using Float32View = FloatView<float>;
using Float64View = FloatView<double>;

}  // namespace vesk::blocks
