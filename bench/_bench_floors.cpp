// _bench_floors: the physical floors of the end-to-end benchmark, each done in C++ alone:
// decompressing given Zstandard frames (plain ZSTD_decompressDCtx, one reused context and
// buffer) and building point lists of given lengths through the common C API.
#include <Python.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bench_args.hpp"
#include "bindings/common_capi.hpp"
#include "format/points.hpp"

namespace {

// decompress(frames) -> total decompressed bytes.
PyObject* decompress(PyObject*, PyObject* frame_list) {
    if (!PyList_Check(frame_list)) {
        PyErr_SetString(PyExc_TypeError, "frames must be a list of bytes");
        return nullptr;
    }
    try {
        vesk::bench::FloorDecompressor decompress_frame;
        std::size_t total = 0;
        for (Py_ssize_t i = 0; i < PyList_GET_SIZE(frame_list); ++i) {
            std::span<const std::uint8_t> frame;
            if (!vesk::bench::frame_at(frame_list, i, frame)) {
                return nullptr;
            }
            total += decompress_frame(frame);
        }
        return PyLong_FromSize_t(total);
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
}

// point_lists(kind, lengths, keep=False) -> number of points: one list of `kind` ("spectrum",
// "chromatogram" or "spectrum_based") points per length, each dropped at once; with `keep`,
// the lists themselves, all held until the last is built, as a call that returns them holds
// them.
PyObject* point_lists(PyObject*, PyObject* args) {
    const char* kind = nullptr;
    PyObject* length_list = nullptr;
    int keep = 0;
    if (!PyArg_ParseTuple(args, "sO!|p", &kind, &PyList_Type, &length_list, &keep)) {
        return nullptr;
    }
    const vesk::bindings::CommonApi* api = vesk::bindings::common_api();
    if (api == nullptr) {
        return nullptr;
    }
    std::vector<Py_ssize_t> lengths;
    Py_ssize_t longest = 0;
    if (!vesk::bench::read_lengths(length_list, lengths, longest)) {
        return nullptr;
    }
    std::vector<vesk::Point> points(static_cast<std::size_t>(longest));
    std::vector<vesk::SpectrumBasedChromatogramPoint> based(static_cast<std::size_t>(longest));
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = vesk::bench::sample_point(i);
        based[i] = {static_cast<std::int32_t>(i), static_cast<double>(i) * 0.003, 1e5, 500.25};
    }
    const std::string_view k(kind);
    PyObject* kept = keep ? PyList_New(static_cast<Py_ssize_t>(lengths.size())) : nullptr;
    if (keep && kept == nullptr) {
        return nullptr;
    }
    Py_ssize_t total = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const Py_ssize_t n = lengths[i];
        PyObject* list = k == "spectrum" ? api->spectrum_point_list(points.data(), n)
                         : k == "chromatogram"
                             ? api->chromatogram_point_list(points.data(), n)
                             : api->spectrum_based_chromatogram_point_list(based.data(), n);
        if (list == nullptr) {
            Py_XDECREF(kept);
            return nullptr;
        }
        total += PyList_GET_SIZE(list);
        if (kept != nullptr) {
            PyList_SET_ITEM(kept, static_cast<Py_ssize_t>(i), list);
        } else {
            Py_DECREF(list);
        }
    }
    return kept != nullptr ? kept : PyLong_FromSsize_t(total);
}

PyMethodDef methods[] = {

    {"decompress", decompress, METH_O, "decompress(frames) -> decompressed bytes in all"},
    {"point_lists", point_lists, METH_VARARGS,
     "point_lists(kind, lengths, keep=False) -> points built, or the lists kept"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module = {PyModuleDef_HEAD_INIT,
                      "_bench_floors",
                      nullptr,
                      -1,
                      methods,
                      nullptr,
                      nullptr,
                      nullptr,
                      nullptr};

}  // namespace

PyMODINIT_FUNC PyInit__bench_floors() {
    return PyModule_Create(&module);
}
