// Small pieces for the extension modules written on the raw C API (`_enum`, `common`): their
// init functions import a few names and add their classes in definition order.
#pragma once

#include <Python.h>

namespace vesk::bindings {

// `module.name`, imported; a new reference, or nullptr with a Python error set.
[[nodiscard]] inline PyObject* import_attr(const char* module, const char* name) {
    PyObject* mod = PyImport_ImportModule(module);
    if (mod == nullptr) {
        return nullptr;
    }
    PyObject* attr = PyObject_GetAttrString(mod, name);
    Py_DECREF(mod);
    return attr;
}

// Adds `value` (a new reference, consumed; null when making it failed) to the module as
// `name`. False with a Python error set.
[[nodiscard]] inline bool add_to_module(PyObject* module, const char* name, PyObject* value) {
    if (value == nullptr) {
        return false;
    }
    int rc = PyModule_AddObjectRef(module, name, value);
    Py_DECREF(value);
    return rc == 0;
}

}  // namespace vesk::bindings
