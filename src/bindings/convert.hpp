// Argument conversions with the interpreter's own rules, on the raw C API so that modules built
// with or without pybind11 share them. Each returns false with a Python error set on failure.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace vesk::bindings {

// An index as a list takes one: an int (bool included) or any object with __index__ (numpy
// integers of every width, a class of the caller's), converted as operator.index converts it.
// Returns a new reference to an exact int, or nullptr with a Python error set: for an object
// without __index__ (float, str, None) the TypeError that list indexing raises, and for an
// __index__ that fails or returns no int its own error.
[[nodiscard]] inline PyObject* to_index(PyObject* obj) {
    if (PyLong_CheckExact(obj)) {
        return Py_NewRef(obj);
    }
    if (PyIndex_Check(obj) == 0) {
        PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s",
                     Py_TYPE(obj)->tp_name);
        return nullptr;
    }
    return PyNumber_Index(obj);
}

// Whether the int `index` (as to_index gives it) lies in 0 to size - 1, with its position when
// it does. Any int outside, however large, is simply outside.
[[nodiscard]] inline bool index_in_range(PyObject* index, std::size_t size, std::size_t& out) {
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) >= size) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

// To a C double: a float exactly as it is; anything else as the interpreter converts it
// (__float__, then __index__): an int beyond the double range raises OverflowError, an object
// without a float conversion (str, None) TypeError.
[[nodiscard]] inline bool to_double(PyObject* obj, double& out) {
    if (PyFloat_CheckExact(obj)) {
        out = PyFloat_AS_DOUBLE(obj);
        return true;
    }
    double value = PyFloat_AsDouble(obj);
    if (value == -1.0 && PyErr_Occurred()) {
        return false;
    }
    out = value;
    return true;
}

// To a 32-bit signed integer: an int (bool included) is range-checked (OverflowError outside
// it); any other object goes through its integer conversion (__int__, then __index__), so a
// float is truncated toward zero, NaN raises ValueError and an infinity OverflowError; an object
// without one (str, None) raises TypeError.
[[nodiscard]] inline bool to_int32(PyObject* obj, std::int32_t& out) {
    PyObject* number = nullptr;
    if (PyLong_Check(obj)) {
        number = Py_NewRef(obj);
    } else {
        PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
        if (nb != nullptr && nb->nb_int != nullptr) {
            number = nb->nb_int(obj);
            if (number != nullptr && !PyLong_Check(number)) {
                PyErr_Format(PyExc_TypeError, "__int__ returned non-int (type %.200s)",
                             Py_TYPE(number)->tp_name);
                Py_CLEAR(number);
            }
        } else if (nb != nullptr && nb->nb_index != nullptr) {
            number = PyNumber_Index(obj);
        } else {
            PyErr_Format(PyExc_TypeError, "an integer is required (got type %.200s)",
                         Py_TYPE(obj)->tp_name);
        }
        if (number == nullptr) {
            return false;
        }
    }
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
    Py_DECREF(number);
    if (value == -1 && overflow == 0 && PyErr_Occurred()) {
        return false;
    }
    if (overflow != 0 || value < INT32_MIN || value > INT32_MAX) {
        PyErr_SetString(PyExc_OverflowError, "Python int too large to convert to C int");
        return false;
    }
    out = static_cast<std::int32_t>(value);
    return true;
}

}  // namespace vesk::bindings
