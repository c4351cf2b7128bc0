// Helpers shared by the `_description` and `_index` modules: class methods under mangled names,
// the AttributeError of a field that does not exist yet, and the translation of the core's
// "reader has no format version yet".
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/reader_handle.hpp"
#include "records/record_grammar.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// Installs `f(cls, ...)` as the class method `name` of `cls`.
template <typename Func, typename... Extra>
void def_classmethod(py::handle cls, const std::string& name, Func&& f, const Extra&... extra) {
    // Named arguments need a name for `cls` as well.
    py::cpp_function cf;
    if constexpr (sizeof...(Extra) > 0) {
        cf = py::cpp_function(std::forward<Func>(f), py::name(name.c_str()), py::scope(cls),
                              py::arg("cls"), extra...);
    } else {
        cf = py::cpp_function(std::forward<Func>(f), py::name(name.c_str()), py::scope(cls));
    }
    PyObject* method = PyClassMethod_New(cf.ptr());
    if (method == nullptr) {
        throw py::error_already_set();
    }
    py::setattr(cls, name.c_str(), py::reinterpret_steal<py::object>(method));
}

template <typename Handle>
using HandleClass = py::class_<Handle, std::shared_ptr<Handle>>;

// Defines the read-only attribute `_Class__name`.
template <typename PyClass, typename Getter>
void def_field(PyClass& cls, const char* class_name, const char* name, Getter&& getter) {
    cls.def_property_readonly(mangled(class_name, name).c_str(), std::forward<Getter>(getter));
}

// Runs a core read, then refreshes the handle's Python objects, also when the read fails
// half-way (the fields assigned so far stay on the instance).
template <typename Handle, typename Read>
void read_into(Handle& self, Read&& read) {
    try {
        read();
    } catch (...) {
        self.after_read();
        throw;
    }
    self.after_read();
}

// `__read(self, reader)`: the core record's read at the reader's cursor.
template <typename Handle>
void def_record_read(HandleClass<Handle>& cls, const char* class_name) {
    cls.def(
        mangled(class_name, "read").c_str(),
        [](Handle& self, ReaderHandle& reader) {
            read_into(self, [&] { self.core->read(reader.core); });
        },
        py::arg("reader"));
}

// The guard, `__create_instance(cls)` making an empty record, and `__read(self, reader)`.
template <typename Handle>
void def_empty_factory_and_read(HandleClass<Handle>& cls, const char* class_name) {
    add_construction_guard(cls);
    def_classmethod(cls, mangled(class_name, "create_instance"),
                    [](py::object /*cls*/) { return std::make_shared<Handle>(); });
    def_record_read(cls, class_name);
}

// The guard, `__create_instance(cls, reader)` reading the new record at once, and `__read`.
template <typename Handle>
void def_reading_factory_and_read(HandleClass<Handle>& cls, const char* class_name) {
    add_construction_guard(cls);
    def_classmethod(
        cls, mangled(class_name, "create_instance"),
        [](py::object /*cls*/, ReaderHandle& reader) {
            auto self = std::make_shared<Handle>();
            self->core->read(reader.core);
            return self;
        },
        py::arg("reader"));
    def_record_read(cls, class_name);
}

inline void translate_record_error(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const records::VersionNotSetError&) {
        PyErr_SetString(PyExc_AttributeError,
                        "'QepFileReader' object has no attribute '_QepFileReader__major_version'");
    }
}

// The shared translator, then this one (pybind11 tries the last registered first).
inline void register_record_translators() {
    register_error_translator();
    py::register_exception_translator(&translate_record_error);
}

}  // namespace vesk::bindings
