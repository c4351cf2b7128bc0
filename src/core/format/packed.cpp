#include "format/packed.hpp"

#include <cstring>
#include <string>

#include "errors.hpp"

namespace vesk::format {

namespace {

template <typename T, std::size_t kWidth>
void decode_planar(std::span<const std::uint8_t> bytes, std::int64_t count, std::vector<T>& out) {
    if (count <= 0) {
        out.clear();
        return;
    }
    // Compare without multiplying: width * count can overflow for a hostile count.
    if (static_cast<std::uint64_t>(count) > bytes.size() / kWidth) {
        throw IndexError(IndexKind::kByte);
    }
    const auto n = static_cast<std::size_t>(count);
    out.resize(n);
    T* dst = out.data();
    const std::uint8_t* planes = bytes.data();
    using U = std::make_unsigned_t<T>;
    // One pass that gathers each value's bytes from every plane (most significant first):
    // the compiler vectorises it and writes every value once, where a pass per plane read
    // and rewrote the whole output once per byte.
    for (std::size_t i = 0; i < n; ++i) {
        U value = 0;
        for (std::size_t k = 0; k < kWidth; ++k) {
            value = static_cast<U>(value << 8) | planes[k * n + i];
        }
        dst[i] = static_cast<T>(value);
    }
}

template <typename F>
void unpack_float(std::span<const std::uint8_t> bytes, std::int64_t count,
                  std::vector<double>& out) {
    if (count <= 0) {
        // Unpacking zero values needs zero bytes; a negative count asks for none either.
        if (!bytes.empty()) {
            throw UnpackSizeError(0);
        }
        out.clear();
        return;
    }
    if (static_cast<std::uint64_t>(count) > bytes.size() / sizeof(F) ||
        bytes.size() != static_cast<std::size_t>(count) * sizeof(F)) {
        throw UnpackSizeError(count * static_cast<std::int64_t>(sizeof(F)));
    }
    const auto n = static_cast<std::size_t>(count);
    out.resize(n);
    const std::uint8_t* src = bytes.data();
    for (std::size_t i = 0; i < n; ++i) {
        F value;
        std::memcpy(&value, src + i * sizeof(F), sizeof(F));
        out[i] = static_cast<double>(value);
    }
}

}  // namespace

void decode_planar_int32(std::span<const std::uint8_t> bytes, std::int64_t count,
                         std::vector<std::int32_t>& out) {
    decode_planar<std::int32_t, 4>(bytes, count, out);
}

void decode_planar_int64(std::span<const std::uint8_t> bytes, std::int64_t count,
                         std::vector<std::int64_t>& out) {
    decode_planar<std::int64_t, 8>(bytes, count, out);
}

void unpack_float32(std::span<const std::uint8_t> bytes, std::int64_t count,
                    std::vector<double>& out) {
    unpack_float<float>(bytes, count, out);
}

void unpack_float64(std::span<const std::uint8_t> bytes, std::int64_t count,
                    std::vector<double>& out) {
    unpack_float<double>(bytes, count, out);
}

}  // namespace vesk::format
