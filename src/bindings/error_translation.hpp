// Translation of the core's exceptions into the Python exceptions that callers see. Every
// extension module registers the one translator at init.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "bindings/enum_class.hpp"
#include "errors.hpp"
#include "format/enums.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// Sets the Python error `module.class_name(message)`.
inline void set_module_error(const char* module, const char* class_name, const char* message) {
    try {
        py::object cls = py::module_::import(module).attr(class_name);
        PyErr_SetObject(cls.ptr(), py::str(message).ptr());
    } catch (py::error_already_set& e) {
        e.restore();  // the import itself failed: that error is what the caller gets
    }
}

// The built-in Exception with a message, the library's signal of misuse.
[[noreturn]] inline void raise_exception(const char* message) {
    PyErr_SetString(PyExc_Exception, message);
    throw py::error_already_set();
}

inline void translate_core_error(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const VersionError& e) {
        set_module_error("vesk_data_access.exception", "VeskVersionException", e.what());
    } catch (const ZstdError& e) {
        set_module_error("vesk_data_access.zstd", "ZstdError", e.what());
    } catch (const FormatError& e) {
        set_module_error("vesk_data_access.exception", "VeskException", e.what());
    } catch (const EnumValueError& e) {
        // Let the enumeration's own lookup raise, so the ValueError is exactly the one a
        // Python caller of `Cls(value)` would get.
        try {
            py::module_::import(enum_module(*e.enum_class))
                .attr(std::string(e.enum_class->name).c_str())(e.value);
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (py::error_already_set& err) {
            err.restore();
        }
    } catch (const IndexError& e) {
        PyErr_SetString(PyExc_IndexError, e.what());
    } catch (const ValueError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const ZeroDivisionError& e) {
        PyErr_SetString(PyExc_ZeroDivisionError, e.what());
    } catch (const ClosedFileError& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const StructError& e) {
        set_module_error("struct", "error", e.what());
    } catch (const TextDecodeError& e) {
        // Decoding again with the interpreter's own codec gives exactly its error (reason,
        // start and end); the fields are the fallback should it not fail.
        PyObject* text = PyUnicode_Decode(e.object.data(), static_cast<Py_ssize_t>(e.object.size()),
                                          e.encoding.c_str(), "strict");
        if (text != nullptr) {
            Py_DECREF(text);
            PyObject* exc = PyUnicodeDecodeError_Create(
                e.encoding.c_str(), e.object.data(), static_cast<Py_ssize_t>(e.object.size()),
                static_cast<Py_ssize_t>(e.start), static_cast<Py_ssize_t>(e.end), e.reason.c_str());
            if (exc != nullptr) {
                PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
                Py_DECREF(exc);
            }
        }
    } catch (const OsError& e) {
        // Picks the OSError subclass for the errno (FileNotFoundError, PermissionError, ...),
        // as open() does.
        errno = e.error_number;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, e.path.c_str());
    }
}

inline void register_error_translator() {
    py::register_exception_translator(&translate_core_error);
}

}  // namespace vesk::bindings
