// Making the one reader of a file from its path, shared by the reader's own factory and by
// VeskFile, which calls it directly. Also the C++ objects of the reader's helper classes
// (IntegerBitConverter, DateTimeParser), whose Python classes the `_reader` module defines,
// and the path argument whose signature reads as the path types open() takes.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <utility>

#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "io/file_source.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// The Python types a path may have, as signatures show them.
inline constexpr char kPathTypes[] = "str | bytes | os.PathLike[str] | os.PathLike[bytes]";

struct IntegerBitConverter {
    py::object length_of_bit_field;
};

struct DateTimeParser {};

// A path parameter: the object as given (kinds that are no path are refused where it is used,
// with the errors the system gives).
struct PathArg {
    py::object value;
};

// A path of any kind that open() takes (str, bytes, os.PathLike), as os.fspath gives it.
inline py::object fspath(const py::object& path_like) {
    return checked(PyOS_FSPath(path_like.ptr()));
}

// The path as bytes for the system, encoded as the interpreter encodes file names.
inline std::string filesystem_path(const py::object& path_like) {
    py::object path = fspath(path_like);
    if (PyUnicode_Check(path.ptr()) != 0) {
        path = checked(PyUnicode_EncodeFSDefault(path.ptr()));
    }
    return path.cast<std::string>();
}

// The path as text, as os.fsdecode gives it: a str path is itself.
inline py::object path_text(const py::object& path_like) {
    py::object path = fspath(path_like);
    if (PyBytes_Check(path.ptr()) != 0) {
        return checked(PyUnicode_DecodeFSDefaultAndSize(PyBytes_AS_STRING(path.ptr()),
                                                        PyBytes_GET_SIZE(path.ptr())));
    }
    return path;
}

// Opens the file at `file_path` and loads its first window; refuses a path at which nothing
// exists with VeskException("File not found: " + the path as text).
inline std::shared_ptr<QepFileReaderHandle> create_reader(const py::object& file_path) {
    py::module_ reader_module = py::module_::import("vesk_data_access._internal._reader");
    // Through the reader module's own `os`, so that whoever replaces its os.path.exists is
    // heard, as with a module that calls os.path.exists itself.
    py::object exists = reader_module.attr("os").attr("path").attr("exists");
    if (!exists(file_path).cast<bool>()) {
        // Every kind of path names itself in the message, a str path exactly as given.
        py::object message = checked(
            PyUnicode_Concat(py::str("File not found: ").ptr(), path_text(file_path).ptr()));
        PyErr_SetObject(reader_module.attr("VeskException").ptr(), message.ptr());
        throw py::error_already_set();
    }
    auto handle = std::make_shared<QepFileReaderHandle>(io::FileSource(filesystem_path(file_path)));
    handle->convert_uint_6 = py::cast(IntegerBitConverter{py::int_(6)});
    handle->convert_uint_11 = py::cast(IntegerBitConverter{py::int_(11)});
    handle->convert_uint_12 = py::cast(IntegerBitConverter{py::int_(12)});
    handle->datetime_parser = py::cast(DateTimeParser{});
    return handle;
}

}  // namespace vesk::bindings

namespace pybind11::detail {

template <>
struct type_caster<vesk::bindings::PathArg> {
    PYBIND11_TYPE_CASTER(vesk::bindings::PathArg, const_name(vesk::bindings::kPathTypes));

    bool load(handle src, bool /*convert*/) {
        value.value = reinterpret_borrow<object>(src);
        return true;
    }
};

}  // namespace pybind11::detail
