// Python point lists of the core's point vectors, built in one pass through the capsule of
// `common`, for every module that hands out decoded or computed points.
#pragma once

#include <pybind11/pybind11.h>

#include <vector>

#include "bindings/common_capi.hpp"
#include "format/points.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// A new reference from the C API as an object, or the Python error it set.
inline py::object checked(PyObject* obj) {
    if (obj == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(obj);
}

inline const CommonApi& common() {
    const CommonApi* a = common_api();
    if (a == nullptr) {
        throw py::error_already_set();
    }
    return *a;
}

inline py::object spectrum_point_list(const std::vector<Point>& points) {
    return checked(
        common().spectrum_point_list(points.data(), static_cast<Py_ssize_t>(points.size())));
}

inline py::object chromatogram_point_list(const std::vector<Point>& points) {
    return checked(
        common().chromatogram_point_list(points.data(), static_cast<Py_ssize_t>(points.size())));
}

inline py::object spectrum_based_point_list(const std::vector<SpectrumBasedPoint>& points) {
    return checked(common().spectrum_based_chromatogram_point_list(
        points.data(), static_cast<Py_ssize_t>(points.size())));
}

}  // namespace vesk::bindings
