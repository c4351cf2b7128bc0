// _bench_decode: the two baselines of the decoding benchmark, each done in C++ alone: the
// Zstandard decompression of given frames (one reused context and buffer, as the reader has)
// and the building of SpectrumPoint lists of given lengths through the common C API.
#include <Python.h>

#include <cstdint>
#include <span>
#include <vector>

#include "bench_args.hpp"
#include "bindings/common_capi.hpp"
#include "blocks/spectrum.hpp"
#include "format/points.hpp"
#include "format/tagged_values.hpp"
#include "io/file_source.hpp"

namespace {

std::vector<std::vector<std::uint8_t>> frames;
std::vector<Py_ssize_t> lengths;
std::vector<vesk::Point> points;

// prepare(frames, lengths): copies of the frames to decompress and the list lengths to build.
PyObject* prepare(PyObject*, PyObject* args) {
    PyObject* frame_list = nullptr;
    PyObject* length_list = nullptr;
    if (!PyArg_ParseTuple(args, "O!O!", &PyList_Type, &frame_list, &PyList_Type, &length_list)) {
        return nullptr;
    }
    frames.clear();
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(frame_list); ++i) {
        std::span<const std::uint8_t> frame;
        if (!vesk::bench::frame_at(frame_list, i, frame)) {
            return nullptr;
        }
        frames.emplace_back(frame.begin(), frame.end());
    }
    Py_ssize_t longest = 0;
    if (!vesk::bench::read_lengths(length_list, lengths, longest)) {
        return nullptr;
    }
    points.resize(static_cast<std::size_t>(longest));
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i] = vesk::bench::sample_point(i);
    }
    Py_RETURN_NONE;
}

// decompress_all() -> total decompressed bytes.
PyObject* decompress_all(PyObject*, PyObject*) {
    try {
        vesk::bench::FloorDecompressor decompress_frame;
        std::size_t total = 0;
        for (const auto& frame : frames) {
            total += decompress_frame(frame);
        }
        return PyLong_FromSize_t(total);
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
}

// build_lists() -> number of points: one list per prepared length, each dropped at once.
PyObject* build_lists(PyObject*, PyObject*) {
    const vesk::bindings::CommonApi* api = vesk::bindings::common_api();
    if (api == nullptr) {
        return nullptr;
    }
    Py_ssize_t total = 0;
    for (Py_ssize_t n : lengths) {
        PyObject* list = api->spectrum_point_list(points.data(), n);
        if (list == nullptr) {
            return nullptr;
        }
        total += PyList_GET_SIZE(list);
        Py_DECREF(list);
    }
    return PyLong_FromSsize_t(total);
}

// core_decode(path, offsets) -> points: every spectrum decoded by the core alone (its own
// reader, no Python objects), to separate the decoders' cost from the list building.
PyObject* core_decode(PyObject*, PyObject* args) {
    const char* path = nullptr;
    PyObject* offset_list = nullptr;
    if (!PyArg_ParseTuple(args, "sO!", &path, &PyList_Type, &offset_list)) {
        return nullptr;
    }
    std::vector<std::int64_t> offsets;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(offset_list); ++i) {
        offsets.push_back(PyLong_AsLongLong(PyList_GET_ITEM(offset_list, i)));
    }
    try {
        vesk::format::TaggedReader reader{vesk::io::FileSource(path)};
        std::size_t total = 0;
        for (std::int64_t offset : offsets) {
            reader.set_buffer(offset);
            total += vesk::blocks::read_spectrum(reader).size();
        }
        return PyLong_FromSize_t(total);
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
}

PyMethodDef methods[] = {
    {"core_decode", core_decode, METH_VARARGS, "Decode every spectrum in the core alone."},
    {"prepare", prepare, METH_VARARGS, "prepare(frames, lengths)"},
    {"decompress_all", decompress_all, METH_NOARGS, "Decompress every prepared frame."},
    {"build_lists", build_lists, METH_NOARGS, "Build one SpectrumPoint list per length."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_bench_decode",
    "Bench-only baselines of the decoding benchmark.",
    -1,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__bench_decode() {
    return PyModule_Create(&module_def);
}
