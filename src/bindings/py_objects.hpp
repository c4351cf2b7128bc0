// Small pybind11 helpers over the raw C API: a new reference or the pending Python error, a
// number as a double, a sequence of numbers as doubles (each with the interpreter's own
// errors), an index argument, and the common module's point lists.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <vector>

#include "bindings/common_capi.hpp"
#include "bindings/convert.hpp"
#include "format/points.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// Takes over a new reference; nullptr means the call failed with a Python error set.
inline py::object checked(PyObject* obj) {
    if (obj == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(obj);
}

inline double as_double(const py::handle& obj) {
    double value = 0.0;
    if (!to_double(obj.ptr(), value)) {
        throw py::error_already_set();
    }
    return value;
}

// An index parameter: it takes what operator.index takes (to_index), and its signature reads
// typing.SupportsIndex. `value` is the exact int the conversion gave, the index that the
// object made for it keeps.
struct IndexArg {
    py::int_ value;

    // The position in a sequence of `size` items, or nothing when the index lies outside
    // 0 to size - 1 (negative indices are refused, never counted from the end).
    [[nodiscard]] std::optional<std::size_t> position_in(std::size_t size) const {
        std::size_t position = 0;
        if (!index_in_range(value.ptr(), size, position)) {
            return std::nullopt;
        }
        return position;
    }
};

// A sequence of numbers (len and indexing) as doubles.
inline std::vector<double> doubles_of(const py::object& sequence) {
    const Py_ssize_t n = PyObject_Length(sequence.ptr());
    if (n < 0) {
        throw py::error_already_set();
    }
    std::vector<double> out(static_cast<std::size_t>(n));
    if (PyList_CheckExact(sequence.ptr()) || PyTuple_CheckExact(sequence.ptr())) {
        PyObject** items = PySequence_Fast_ITEMS(sequence.ptr());
        for (Py_ssize_t i = 0; i < n; ++i) {
            out[static_cast<std::size_t>(i)] = as_double(items[i]);
        }
        return out;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        out[static_cast<std::size_t>(i)] =
            as_double(checked(PySequence_GetItem(sequence.ptr(), i)));
    }
    return out;
}

// The common module's C API, or the error of importing it.
inline const CommonApi& common() {
    const CommonApi* api = common_api();
    if (api == nullptr) {
        throw py::error_already_set();
    }
    return *api;
}

// New lists of new points, built in one pass.
inline py::object spectrum_points(const std::vector<Point>& points) {
    return checked(
        common().spectrum_point_list(points.data(), static_cast<Py_ssize_t>(points.size())));
}

inline py::object chromatogram_points(const std::vector<Point>& points) {
    return checked(
        common().chromatogram_point_list(points.data(), static_cast<Py_ssize_t>(points.size())));
}

inline py::object spectrum_based_points(const std::vector<SpectrumBasedChromatogramPoint>& points) {
    return checked(common().spectrum_based_chromatogram_point_list(
        points.data(), static_cast<Py_ssize_t>(points.size())));
}

// Imports `module` and binds each of `names` in `m` under the same name, in order.
inline void bind_names(py::module_& m, const char* module,
                       std::initializer_list<const char*> names) {
    py::module_ source = py::module_::import(module);
    for (const char* name : names) {
        m.attr(name) = source.attr(name);
    }
}

}  // namespace vesk::bindings

namespace pybind11::detail {

// Refuses what list indexing refuses with the same TypeError, raised from here rather than as
// pybind11's "incompatible function arguments".
template <>
struct type_caster<vesk::bindings::IndexArg> {
    PYBIND11_TYPE_CASTER(vesk::bindings::IndexArg, const_name("typing.SupportsIndex"));

    bool load(handle src, bool /*convert*/) {
        PyObject* index = vesk::bindings::to_index(src.ptr());
        if (index == nullptr) {
            throw error_already_set();
        }
        value.value = reinterpret_steal<int_>(index);
        return true;
    }
};

}  // namespace pybind11::detail
