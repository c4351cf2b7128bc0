// The C++ object behind the Python class QepFileReader, shared by every module that takes a
// reader (through pybind11's shared type registry).
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "io/reader.hpp"

namespace vesk::bindings {

namespace py = pybind11;

struct ReaderHandle {
    explicit ReaderHandle(io::FileSource source) : core(std::move(source)) {}

    io::Reader core;
    // __set_version stores its arguments unchanged; these stay null until it ran, and reading
    // one then raises AttributeError.
    py::object major_version;
    py::object minor_version;
    py::object revision_version;
    // The three IntegerBitConverter objects and the DateTimeParser made at creation.
    py::object convert_uint_6;
    py::object convert_uint_11;
    py::object convert_uint_12;
    py::object datetime_parser;
};

using ReaderClass = py::class_<ReaderHandle, std::shared_ptr<ReaderHandle>>;

}  // namespace vesk::bindings
