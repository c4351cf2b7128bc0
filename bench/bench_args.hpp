// What the bench helper modules share: reading their list arguments and the sample points
// their floors build.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "io/byte_buffer.hpp"
#include "io/zstd_frame.hpp"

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

// The decompression floor: one context and one block buffer reused for every frame, held as
// the reader holds its blocks (new room not cleared).
class FloorDecompressor {
  public:
    // Decompresses `frame`; its content size.
    std::size_t operator()(std::span<const std::uint8_t> frame) {
        decompressor_.decompress(frame, block_);
        return block_.size();
    }

  private:
    io::ZstdDecompressor decompressor_;
    io::ByteBuffer block_;
};

// Point i of the lists the floors build: plausible m/z and intensity values.
inline Point sample_point(std::size_t i) {
    return {100.0 + static_cast<double>(i) * 0.01, static_cast<double>(i % 977) * 3.5};
}

}  // namespace vesk::bench
