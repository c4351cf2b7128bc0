// The C++ object behind the Python class QepFileReader, shared by every module that takes a
// reader (through pybind11's shared type registry).
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <mutex>

#include "format/tagged_values.hpp"
#include "io/file_source.hpp"

namespace vesk::bindings {

namespace py = pybind11;

struct QepFileReaderHandle {
    explicit QepFileReaderHandle(io::FileSource source) : core(std::move(source)) {}

    format::TaggedReader core;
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
    // Taken by with_reader for one whole call of the core on this file.
    std::mutex lock;
};

// Runs `work(core_reader)` with the GIL released and the reader's own lock held, so that two
// files are read in parallel while two threads on one file never interleave inside a call.
// The lock is taken only after the GIL is released (no thread ever waits for it holding the
// GIL) and dropped before the GIL is taken back. `work` must not touch any Python object.
template <typename Work>
decltype(auto) with_reader(QepFileReaderHandle& handle, Work&& work) {
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> guard(handle.lock);
    return std::forward<Work>(work)(handle.core);
}

// A member of QepFileReader that runs `work(core_reader)` under the reader's lock, as
// with_reader does; what `work` returns becomes a Python object only after the lock is dropped.
template <typename Work>
auto locked(Work work) {
    return [work](QepFileReaderHandle& handle) { return with_reader(handle, work); };
}

// As with_reader, for work that writes C++ state which Python threads read holding only the GIL
// (a record behind a Python object): the GIL is taken back once the lock is held, so that
// neither those threads nor another holder of the lock sees the state half-written. Taking the
// GIL while holding the lock is safe, as no thread waits for the lock while holding the GIL.
template <typename Work>
decltype(auto) with_reader_and_gil(QepFileReaderHandle& handle, Work&& work) {
    return with_reader(handle, [&work](format::TaggedReader& core) -> decltype(auto) {
        py::gil_scoped_acquire gil;
        return std::forward<Work>(work)(core);
    });
}

using ReaderClass = py::class_<QepFileReaderHandle, std::shared_ptr<QepFileReaderHandle>>;

}  // namespace vesk::bindings
