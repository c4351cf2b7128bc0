// _bench_points: calls the point list builder of vesk_data_access.common's C API on points
// prepared in advance, so that a benchmark times the list building alone.
#include <Python.h>

#include <vector>

#include "bindings/common_capi.hpp"
#include "format/points.hpp"

namespace {

std::vector<vesk::Point> prepared;

// prepare(n): n points with the values bench_points.py gives its Python baseline.
PyObject* prepare(PyObject*, PyObject* arg) {
    Py_ssize_t n = PyLong_AsSsize_t(arg);
    if (n < 0) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_ValueError, "n must not be negative");
        }
        return nullptr;
    }
    prepared.resize(static_cast<std::size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        prepared[static_cast<std::size_t>(i)] = {100.0 + static_cast<double>(i) * 0.001,
                                                 static_cast<double>(i % 1000) * 1.5};
    }
    Py_RETURN_NONE;
}

// spectrum_point_list(): the prepared points as a new list of SpectrumPoint.
PyObject* spectrum_point_list(PyObject*, PyObject*) {
    const vesk::bindings::CommonApi* api = vesk::bindings::common_api();
    if (api == nullptr) {
        return nullptr;
    }
    return api->spectrum_point_list(prepared.data(), static_cast<Py_ssize_t>(prepared.size()));
}

PyMethodDef methods[] = {
    {"prepare", prepare, METH_O, "prepare(n): make n points for spectrum_point_list()."},
    {"spectrum_point_list", spectrum_point_list, METH_NOARGS,
     "The prepared points, built into a list of SpectrumPoint by the C API."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "_bench_points",
    "Bench-only access to the point list builder.",
    -1,
    methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__bench_points() {
    return PyModule_Create(&module_def);
}
