// The C API of vesk_data_access.common: its four value types and builders of single points and
// whole point lists, handed to the other extension modules through the capsule
// "vesk_data_access.common._C_API".
#pragma once

#include <Python.h>

#include <cstdint>

#include "format/points.hpp"

namespace vesk::bindings {

inline constexpr const char* kCommonCapsuleName = "vesk_data_access.common._C_API";
inline constexpr int kCommonApiVersion = 1;

struct CommonApi {
    int version;
    PyTypeObject* value_range_type;
    PyTypeObject* spectrum_point_type;
    PyTypeObject* chromatogram_point_type;
    PyTypeObject* spectrum_based_chromatogram_point_type;

    // New references, or nullptr with a Python error set.
    // ValueRange(value1, value2), normalised as the constructor does.
    PyObject* (*new_value_range)(double value1, double value2);
    PyObject* (*new_spectrum_point)(double x, double intensity);
    PyObject* (*new_chromatogram_point)(double retention_time, double intensity);
    PyObject* (*new_spectrum_based_chromatogram_point)(std::int32_t spectrum_index,
                                                       double retention_time, double intensity,
                                                       double base_x);
    // Lists of n new points built in one pass.
    PyObject* (*spectrum_point_list)(const Point* points, Py_ssize_t n);
    PyObject* (*chromatogram_point_list)(const Point* points, Py_ssize_t n);
    PyObject* (*spectrum_based_chromatogram_point_list)(
        const SpectrumBasedChromatogramPoint* points, Py_ssize_t n);
    // Fills the empty slots [at, at + n) of a list made by PyList_New with n new points, for a
    // list built in strides: point i has the spectrum index and retention time of spectra[i]
    // and the intensity and, as base x, the x of values[i]. 0, or -1 with a Python error set
    // (the slots filled so far keep their points).
    int (*fill_spectrum_based_chromatogram_points)(PyObject* list, Py_ssize_t at,
                                                   const SpectrumBasedChromatogramPoint* spectra,
                                                   const Point* values, Py_ssize_t n);
};

// The API, imported from the capsule on first use (the import also initialises `common`).
// Returns nullptr with a Python error set when the capsule cannot be had.
inline const CommonApi* common_api() {
    static const CommonApi* api = nullptr;
    if (api == nullptr) {
        // PyCapsule_Import imports only the top-level package and then looks the rest up as
        // attributes, which fails while nothing has imported the submodule yet.
        PyObject* module = PyImport_ImportModule("vesk_data_access.common");
        if (module == nullptr) {
            return nullptr;
        }
        Py_DECREF(module);
        api = static_cast<const CommonApi*>(PyCapsule_Import(kCommonCapsuleName, 0));
        if (api != nullptr && api->version != kCommonApiVersion) {
            PyErr_SetString(PyExc_ImportError, "vesk_data_access.common: C API version mismatch");
            api = nullptr;
        }
    }
    return api;
}

}  // namespace vesk::bindings
