// Helpers shared by the `_description` and `_index` modules: class methods under mangled names
// and the record fields with their class defaults.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_field.hpp"
#include "bindings/record_handles.hpp"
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

// The class default of a field: what a record that carried nothing reads.
template <typename Handle, typename Getter>
py::object empty_record_value(const Getter& getter) {
    Handle empty;
    auto value = getter(empty);
    if constexpr (std::is_base_of_v<py::handle, decltype(value)>) {
        return value;
    } else {
        return py::cast(value);
    }
}

// The read-only field `_Class__name`: `getter(self)` on an instance, its class default on the
// class.
template <typename Handle, typename Getter>
void def_field(HandleClass<Handle>& cls, const char* class_name, const char* name,
               Getter&& getter) {
    py::object class_default = empty_record_value<Handle>(getter);
    add_record_field(cls, mangled(class_name, name), py::cpp_function(std::forward<Getter>(getter)),
                     py::object(), std::move(class_default));
}

// A field that other modules assign as well as read.
template <typename Handle, typename Getter, typename Setter>
void def_writable_field(HandleClass<Handle>& cls, const char* class_name, const char* name,
                        Getter&& getter, Setter&& setter) {
    py::object class_default = empty_record_value<Handle>(getter);
    add_record_field(cls, mangled(class_name, name), py::cpp_function(std::forward<Getter>(getter)),
                     py::cpp_function(std::forward<Setter>(setter)), std::move(class_default));
}

// The field `attr` without a class default: missing on the class, and on an instance until
// the record assigns it (the getter raises the AttributeError then).
template <typename Handle, typename Getter>
void def_instance_field(HandleClass<Handle>& cls, const std::string& attr, Getter&& getter) {
    add_record_field(cls, attr, py::cpp_function(std::forward<Getter>(getter)), py::object(),
                     py::object());
}

template <typename Handle, typename Getter>
void def_instance_field(HandleClass<Handle>& cls, const char* class_name, const char* name,
                        Getter&& getter) {
    def_instance_field(cls, mangled(class_name, name), std::forward<Getter>(getter));
}

// `__read(self, reader)`: the core record's read at the reader's cursor. The record is read in
// place, where Python threads may be looking at it: the GIL is held as well as the lock.
template <typename Handle>
void def_record_read(HandleClass<Handle>& cls, const char* class_name) {
    cls.def(
        mangled(class_name, "read").c_str(),
        [](Handle& self, QepFileReaderHandle& reader) {
            read_into(self, [&] {
                with_reader_and_gil(reader, [&](format::TaggedReader& r) { self.core->read(r); });
            });
        },
        py::arg("reader"));
}

// The guard, `__create_instance(cls)` making an empty record, and `__read(self, reader)`.
template <typename Handle>
void def_empty_factory_and_read(HandleClass<Handle>& cls, const char* class_name) {
    add_construction_guard(cls);
    def_classmethod(cls, mangled(class_name, "create_instance"),
                    [](const py::object& /*cls*/) { return std::make_shared<Handle>(); });
    def_record_read(cls, class_name);
}

// The guard, `__create_instance(cls, reader)` reading the new record at once, and `__read`.
template <typename Handle>
void def_reading_factory_and_read(HandleClass<Handle>& cls, const char* class_name) {
    add_construction_guard(cls);
    def_classmethod(
        cls, mangled(class_name, "create_instance"),
        [](const py::object& /*cls*/, QepFileReaderHandle& reader) {
            auto self = std::make_shared<Handle>();
            // No one else sees the new record yet: it is read with the GIL released.
            with_reader(reader, [&self](format::TaggedReader& r) { self->core->read(r); });
            return self;
        },
        py::arg("reader"));
    def_record_read(cls, class_name);
}

}  // namespace vesk::bindings
