// _bench_decode: the two baselines of the decoding benchmark, each done in C++ alone: the
// Zstandard decompression of given frames (plain ZSTD_decompressDCtx, one reused context and
// buffer) and the building of SpectrumPoint lists of given lengths through the common C API.
#include <Python.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/multiple_xic.hpp"
#include "bench_args.hpp"
#include "bindings/common_capi.hpp"
#include "blocks/spectrum.hpp"
#include "format/points.hpp"
#include "format/tagged_values.hpp"
#include "io/file_source.hpp"
#include "structure/indices.hpp"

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

// core_multiple_xic(path, positions, retention_times, windows) -> (seconds, points): the core's
// XIC batch alone over the spectra at `positions` (one condition), one request per (min, max)
// of `windows`, its points handed over stretch by stretch and dropped, so no list is built;
// the time excludes opening the file.
PyObject* core_multiple_xic(PyObject*, PyObject* args) {
    const char* path = nullptr;
    PyObject* position_list = nullptr;
    PyObject* time_list = nullptr;
    PyObject* window_list = nullptr;
    if (!PyArg_ParseTuple(args, "sO!O!O!", &path, &PyList_Type, &position_list, &PyList_Type,
                          &time_list, &PyList_Type, &window_list)) {
        return nullptr;
    }
    std::vector<vesk::structure::SpectrumIndex> spectra(
        static_cast<std::size_t>(PyList_GET_SIZE(position_list)));
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const auto k = static_cast<Py_ssize_t>(i);
        spectra[i].position = PyLong_AsLongLong(PyList_GET_ITEM(position_list, k));
        spectra[i].spectrum_description->index = static_cast<std::int64_t>(i);
        spectra[i].spectrum_description->retention_time =
            PyFloat_AsDouble(PyList_GET_ITEM(time_list, k));
    }
    std::vector<vesk::analysis::XicRequest> requests;
    for (Py_ssize_t j = 0; j < PyList_GET_SIZE(window_list); ++j) {
        double min = 0.0;
        double max = 0.0;
        if (!PyArg_ParseTuple(PyList_GET_ITEM(window_list, j), "dd", &min, &max)) {
            return nullptr;
        }
        requests.push_back({{min, max}, std::nullopt, {}});
    }
    if (PyErr_Occurred()) {
        return nullptr;
    }
    try {
        vesk::format::TaggedReader reader{vesk::io::FileSource(path)};
        const auto start = std::chrono::steady_clock::now();
        vesk::analysis::XicBatch batch(spectra, {}, requests);
        std::size_t total = 0;
        while (batch.decode_next(reader)) {
            total += batch.values().size();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        return Py_BuildValue("(dn)", elapsed.count(), static_cast<Py_ssize_t>(total));
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
}

PyMethodDef methods[] = {
    {"core_multiple_xic", core_multiple_xic, METH_VARARGS,
     "The core's XIC batch alone: (seconds, points)."},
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
