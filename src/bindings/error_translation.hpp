// Translation of the core's exceptions into the Python exceptions that callers see, registered
// once per process by whichever extension module loads first. Where the core reports a failure
// the interpreter itself would raise, the texts here are the interpreter's own wording.
#pragma once

#include <pybind11/pybind11.h>

#include <cerrno>
#include <exception>
#include <string>
#include <utility>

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

// ---- the interpreter's wording of the failures it would raise itself

[[nodiscard]] inline const char* index_error_text(IndexKind kind) {
    switch (kind) {
        case IndexKind::kByte:
            return "index out of range";
        case IndexKind::kListItem:
            return "list index out of range";
        case IndexKind::kListAssignment:
            return "list assignment index out of range";
    }
    return "index out of range";
}

[[nodiscard]] inline const char* codec_name(TextEncoding encoding) {
    return encoding == TextEncoding::kAscii ? "ascii" : "utf-8";
}

[[nodiscard]] inline const char* decode_reason(TextFault fault) {
    switch (fault) {
        case TextFault::kNotAscii:
            return "ordinal not in range(128)";
        case TextFault::kInvalidStartByte:
            return "invalid start byte";
        case TextFault::kInvalidContinuationByte:
            return "invalid continuation byte";
        case TextFault::kUnexpectedEnd:
            return "unexpected end of data";
    }
    return "invalid data";
}

// Raises the UnicodeDecodeError of decoding e.object. Decoding again with the interpreter's own
// codec gives exactly its error (reason, start and end); the core's fields are the fallback
// should the codec not fail.
inline void set_decode_error(const TextDecodeError& e) {
    const char* codec = codec_name(e.encoding);
    PyObject* text = PyUnicode_Decode(e.object.data(), static_cast<Py_ssize_t>(e.object.size()),
                                      codec, "strict");
    if (text == nullptr) {
        return;
    }
    Py_DECREF(text);
    PyObject* exc = PyUnicodeDecodeError_Create(
        codec, e.object.data(), static_cast<Py_ssize_t>(e.object.size()),
        static_cast<Py_ssize_t>(e.start), static_cast<Py_ssize_t>(e.end), decode_reason(e.fault));
    if (exc != nullptr) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc)), exc);
        Py_DECREF(exc);
    }
}

// Lets the enumeration's own lookup raise, so the ValueError is exactly the one a Python caller
// of `Cls(value)` would get.
inline void set_enum_value_error(const EnumValueError& e) {
    try {
        py::module_::import(enum_module(*e.enum_class))
            .attr(std::string(e.enum_class->name).c_str())(e.value);
        PyErr_SetString(PyExc_ValueError, e.what());
    } catch (py::error_already_set& err) {
        err.restore();
    }
}

inline void translate_core_error(std::exception_ptr p) {
    try {
        std::rethrow_exception(std::move(p));
    } catch (const VersionError& e) {
        set_module_error("vesk_data_access.exception", "VeskVersionException", e.what());
    } catch (const ZstdError& e) {
        set_module_error("vesk_data_access.zstd", "ZstdError", e.what());
    } catch (const FormatError& e) {
        set_module_error("vesk_data_access.exception", "VeskException", e.what());
    } catch (const EnumValueError& e) {
        set_enum_value_error(e);
    } catch (const IndexError& e) {
        PyErr_SetString(PyExc_IndexError, index_error_text(e.kind));
    } catch (const UnpackSizeError& e) {
        const std::string text =
            "unpack requires a buffer of " + std::to_string(e.expected) + " bytes";
        set_module_error("struct", "error", text.c_str());
    } catch (const TextDecodeError& e) {
        set_decode_error(e);
    } catch (const ByteValueError&) {
        PyErr_SetString(PyExc_ValueError, "bytes must be in range(0, 256)");
    } catch (const YearRangeError& e) {
        PyErr_Format(PyExc_ValueError, "year %lld is out of range", static_cast<long long>(e.year));
    } catch (const ZeroDivisionError&) {
        PyErr_SetString(PyExc_ZeroDivisionError, "float division by zero");
    } catch (const ClosedFileError&) {
        PyErr_SetString(PyExc_ValueError, "seek of closed file");
    } catch (const VersionNotSetError&) {
        // The reader's version fields do not exist until the file header has set them.
        PyErr_SetString(PyExc_AttributeError,
                        "'QepFileReader' object has no attribute '_QepFileReader__major_version'");
    } catch (const OsError& e) {
        // Picks the OSError subclass for the errno (FileNotFoundError, PermissionError, ...),
        // as open() does.
        errno = e.error_number;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, e.path.c_str());
    }
}

// Sets the Python error for any C++ exception, as a pybind11 function raises it: the core's
// errors as translate_core_error maps them, pybind11's own and the standard ones (bad_alloc,
// ...) as pybind11 maps them. A function of pybind11's that rethrows it hands it to them all.
inline void set_python_error(std::exception_ptr p) {
    try {
        py::cpp_function([&p] { std::rethrow_exception(p); })();
    } catch (py::error_already_set& e) {
        e.restore();
    }
}

// pybind11's own base class allocates only for types that carry a C++ class. Called on itself
// or on a subclass without one, as pickling with protocol 0 or 1 does (`base(obj)`), it throws
// a C++ exception through the interpreter, which ends the process. Its slot is wrapped so that
// such a call raises the interpreter's TypeError for a type that cannot be instantiated.
inline newfunc& unwrapped_base_new() {
    static newfunc base = nullptr;
    return base;
}

inline PyObject* translated_base_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    try {
        return unwrapped_base_new()(type, args, kwds);
    } catch (const std::exception&) {
        PyErr_Format(PyExc_TypeError, "cannot create '%s' instances", type->tp_name);
        return nullptr;
    }
}

// Every module calls this at init, before it defines a class; only the first call in the
// process registers the translator and wraps the base allocation. pybind11 keeps translators in
// the registry all modules share, so one registration serves every module, and registering
// again would only stack copies of it. Classes made afterwards inherit the wrapped slot.
// One translator can serve all modules because they all link the one core library: whichever
// module's code it runs in, it catches the core's exceptions by the type_info objects that
// library defines (src/core/errors.hpp).
inline void register_error_translator() {
    constexpr const char* kRegistered = "vesk_data_access.error_translator";
    if (py::get_shared_data(kRegistered) == nullptr) {
        py::register_exception_translator(&translate_core_error);
        auto* base = reinterpret_cast<PyTypeObject*>(py::detail::get_internals().instance_base);
        unwrapped_base_new() = base->tp_new;
        base->tp_new = translated_base_new;
        PyType_Modified(base);
        py::set_shared_data(kRegistered, reinterpret_cast<void*>(&translate_core_error));
    }
}

}  // namespace vesk::bindings
