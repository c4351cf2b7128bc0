// vesk_data_access.zstd: one whole Zstandard frame to its whole content, with the same code
// the reader uses for the file's compressed blocks.
#include <pybind11/pybind11.h>

#include <span>

#include "bindings/error_translation.hpp"
#include "io/zstd_frame.hpp"

namespace py = pybind11;

namespace {

// A frame argument: any object with the buffer protocol, as pybind11 takes it, shown by the
// name the type stubs give that protocol on every Python the package supports
// (collections.abc.Buffer exists from Python 3.12 on only).
class FrameBuffer : public py::buffer {
  public:
    using py::buffer::buffer;
};

}  // namespace

template <>
struct pybind11::detail::handle_type_name<FrameBuffer> {
    static constexpr auto name = const_name("_typeshed.ReadableBuffer");
};

PYBIND11_MODULE(zstd, m) {
    m.doc() =
        "Zstandard decompression of single frames, with the code the reader uses for a file's\n"
        "compressed blocks.\n\n"
        "MAX_DECOMPRESSED_SIZE is the largest content, in bytes, that a frame may declare or\n"
        "produce (1 GiB); a frame of n bytes may give at most the larger of 64 MiB and 1024 n\n"
        "bytes.";
    py::object vesk_exception =
        py::module_::import("vesk_data_access.exception").attr("VeskException");
    PyObject* error = PyErr_NewExceptionWithDoc(
        "vesk_data_access.zstd.ZstdError",
        "A Zstandard frame is damaged, truncated or larger than the library accepts.",
        vesk_exception.ptr(), nullptr);
    if (error == nullptr) {
        throw py::error_already_set();
    }
    m.attr("ZstdError") = py::reinterpret_steal<py::object>(error);
    m.attr("MAX_DECOMPRESSED_SIZE") = vesk::io::kMaxDecompressedSize;
    vesk::bindings::register_error_translator();

    m.def(
        "decompress",
        [](const FrameBuffer& data) {
            py::buffer_info info = data.request();
            std::span<const std::uint8_t> frame(
                static_cast<const std::uint8_t*>(info.ptr),
                static_cast<std::size_t>(info.size * info.itemsize));
            std::vector<std::uint8_t> out;
            {
                // The frame is borrowed from a buffer we hold a reference to; decompression
                // touches no Python object.
                py::gil_scoped_release release;
                thread_local vesk::io::ZstdDecompressor decompressor;
                decompressor.decompress(frame, out);
            }
            return py::bytes(reinterpret_cast<const char*>(out.data()), out.size());
        },
        py::arg("data"), R"doc(Decompresses one whole Zstandard frame and returns its content.

Args:
    data: the frame's bytes (any object with the buffer protocol), nothing before or
        after it.

Raises:
    ZstdError: the frame is damaged or cut short, or its content would be larger than
        the library accepts (see MAX_DECOMPRESSED_SIZE), checked before the memory is
        taken.)doc");
}
