// The value hash of the library's classes: start at 1 and fold every field as
// result = 31 * result + h on unbounded integers, as Python ints, so that `__hash__()` returns
// the exact integer and `hash()` reduces it exactly as the interpreter reduces any integer a
// `__hash__` method returns.
#pragma once

#include <Python.h>

namespace vesk::bindings {

class HashFold {
  public:
    HashFold() : acc_(PyLong_FromLong(1)) {}
    ~HashFold() { Py_XDECREF(acc_); }
    HashFold(const HashFold&) = delete;
    HashFold& operator=(const HashFold&) = delete;

    // result = 31 * result + h. False (with a Python error set) on failure; later calls then
    // do nothing.
    bool add(Py_hash_t h) {
        if (acc_ == nullptr) {
            return false;
        }
        PyObject* term = PyLong_FromSsize_t(h);
        PyObject* factor = PyLong_FromLong(31);
        PyObject* scaled =
            term != nullptr && factor != nullptr ? PyNumber_Multiply(acc_, factor) : nullptr;
        PyObject* next = scaled != nullptr ? PyNumber_Add(scaled, term) : nullptr;
        Py_XDECREF(term);
        Py_XDECREF(factor);
        Py_XDECREF(scaled);
        Py_SETREF(acc_, next);
        return acc_ != nullptr;
    }

    // Folds the hash of `obj`, 0 for None.
    bool add_object(PyObject* obj) {
        if (obj == Py_None) {
            return add(0);
        }
        Py_hash_t h = PyObject_Hash(obj);
        if (h == -1) {
            Py_CLEAR(acc_);
            return false;
        }
        return add(h);
    }

    // The folded integer (a new reference), or nullptr with a Python error set.
    [[nodiscard]] PyObject* value() const { return Py_XNewRef(acc_); }

    // What hash() makes of the folded integer; -1 with a Python error set on failure.
    [[nodiscard]] Py_hash_t hash() const { return acc_ == nullptr ? -1 : reduce(acc_); }

    // The hash value the interpreter takes from an int returned by `__hash__`: the int itself
    // when it fits (-1 becoming -2), otherwise the int's own hash.
    [[nodiscard]] static Py_hash_t reduce(PyObject* value) {
        Py_hash_t h = PyLong_AsSsize_t(value);
        if (h == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            h = PyObject_Hash(value);
            if (h == -1) {
                return -1;
            }
        }
        return h == -1 ? -2 : h;
    }

  private:
    PyObject* acc_;
};

}  // namespace vesk::bindings
