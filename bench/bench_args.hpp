// What the bench helper modules share: reading their list arguments and the sample points
// their floors build.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include <zstd.h>

#include "format/points.hpp"

namespace vesk::bench {

// The bytes of item i of a list of bytes objects; false with the Python error set.
inline bool frame_at(PyObject* list, Py_ssize_t i, std::span<const std::uint8_t>& out) {
    char* data = nullptr;
    Py_ssize_t size = 0;
    if (PyBytes_AsStringAndSize(PyList_GET_ITEM(list, i), &data, &size) != 0) {
        return false;
    }
    out = {reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
    return true;
}

// The non-negative lengths of a list of ints into `out`, and the longest; false with the
// Python error set.
inline bool read_lengths(PyObject* list, std::vector<Py_ssize_t>& out, Py_ssize_t& longest) {
    out.clear();
    longest = 0;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
        const Py_ssize_t n = PyLong_AsSsize_t(PyList_GET_ITEM(list, i));
        if (n < 0) {
            if (!PyErr_Occurred()) {
                PyErr_SetString(PyExc_ValueError, "length");
            }
            return false;
        }
        out.push_back(n);
        longest = n > longest ? n : longest;
    }
    return true;
}

// The decompression floor: plain ZSTD_decompressDCtx of each frame into one reused buffer,
// with one context for every frame and none of the library's own code (its frame checks and
// buffer handling are what the floor measures the library against). The buffer grows, never
// cleared, when a frame does not fit it.
class FloorDecompressor {
  public:
    FloorDecompressor() : ctx_(ZSTD_createDCtx()) {
        if (ctx_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~FloorDecompressor() { ZSTD_freeDCtx(ctx_); }
    FloorDecompressor(const FloorDecompressor&) = delete;
    FloorDecompressor& operator=(const FloorDecompressor&) = delete;

    // Decompresses `frame`; its content size.
    std::size_t operator()(std::span<const std::uint8_t> frame) {
        std::size_t n =
            ZSTD_decompressDCtx(ctx_, buffer_.get(), capacity_, frame.data(), frame.size());
        if (ZSTD_isError(n) != 0) {
            const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
            if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR ||
                size <= capacity_) {
                throw std::runtime_error(ZSTD_getErrorName(n));
            }
            buffer_.reset(new std::uint8_t[size]);  // left uninitialised: the frame fills it
            capacity_ = size;
            n = ZSTD_decompressDCtx(ctx_, buffer_.get(), capacity_, frame.data(), frame.size());
            if (ZSTD_isError(n) != 0) {
                throw std::runtime_error(ZSTD_getErrorName(n));
            }
        }
        return n;
    }

  private:
    ZSTD_DCtx* ctx_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
};

// Point i of the lists the floors build: plausible m/z and intensity values.
inline Point sample_point(std::size_t i) {
    return {100.0 + static_cast<double>(i) * 0.01, static_cast<double>(i % 977) * 3.5};
}

}  // namespace vesk::bench
