// vesk_data_access.zstd: one whole Zstandard frame to its whole content, with the same code
// the reader uses for the file's compressed blocks.
#include <pybind11/pybind11.h>

#include <span>

#include "bindings/error_translation.hpp"
#include "io/zstd_frame.hpp"

namespace py = pybind11;

PYBIND11_MODULE(zstd, m) {
    m.doc() = "Zstandard decompression of single frames.";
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
        [](const py::buffer& data) {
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
        py::arg("data"),
        "Decompresses one whole Zstandard frame and returns its content as bytes.");
}
