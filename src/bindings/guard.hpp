// Private construction and class-private member names.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>
#include <utility>

#include "bindings/error_translation.hpp"

namespace vesk::bindings {

namespace py = pybind11;

inline constexpr const char* kInaccessible = "Inaccessible due to protection level";

// The name Python's private-name mangling gives `__name` inside class `class_name`
// ("_QepFileReader__read_int32"). Leading underscores of the class name are dropped, as the
// interpreter does.
inline std::string mangled(std::string_view class_name, std::string_view name) {
    while (!class_name.empty() && class_name.front() == '_') {
        class_name.remove_prefix(1);
    }
    std::string out = "_";
    out += class_name;
    out += "__";
    out += name;
    return out;
}

// The interpreter's AttributeError for an instance attribute that was never assigned.
[[noreturn]] inline void raise_missing_attribute(const char* class_name, const std::string& attr) {
    throw py::attribute_error("'" + std::string(class_name) + "' object has no attribute '" + attr +
                              "'");
}

// The read-only attribute `_Class__name` of a public class, a plain property: such classes
// hold no class-level values, so the class itself has no default to answer.
template <typename PyClass, typename Getter>
void def_private_field(PyClass& cls, const char* class_name, const char* name, Getter&& getter) {
    cls.def_property_readonly(mangled(class_name, name).c_str(), std::forward<Getter>(getter));
}

// A field that exists only once assigned: its value, or the AttributeError.
inline py::object assigned_or_missing(const py::object& value, const char* class_name,
                                      const std::string& attr) {
    if (!value) {
        raise_missing_attribute(class_name, attr);
    }
    return value;
}

// An argument that must be one of the package's objects: its C++ handle, or the AttributeError
// that reading the field `name` of class `class_name` from it would raise.
template <typename Handle>
Handle& handle_or_missing(const py::handle& obj, const char* class_name, const char* name) {
    if (!py::isinstance<Handle>(obj)) {
        raise_missing_attribute(Py_TYPE(obj.ptr())->tp_name, mangled(class_name, name));
    }
    return obj.cast<Handle&>();
}

// Installs `__new__(cls)`, which always raises Exception("Inaccessible due to protection
// level"). It behaves as a Python `def __new__(cls)` would, so a call with arguments fails
// earlier with the interpreter's own TypeError (unexpected keyword first, then the count).
// Instances are made by the class's private factories, which allocate through pybind11 and
// never reach this slot.
template <typename PyClass>
void add_guard_method(PyClass& cls) {
    const std::string qualname = py::cast<std::string>(cls.attr("__qualname__")) + ".__new__()";
    // The signature the guard behaves as, in the form inspect and help() read ("--" ends it).
    py::options options;
    options.disable_function_signatures();
    cls.attr("__new__") = py::staticmethod(py::cpp_function(
        [qualname](const py::args& args, const py::kwargs& kwargs) -> py::object {
            bool have_cls = !args.empty();
            for (const auto& item : kwargs) {
                const std::string key = py::cast<std::string>(py::str(item.first));
                if (key != "cls" || have_cls) {
                    // Built once: the loop ends here.
                    // NOLINTBEGIN(performance-inefficient-string-concatenation)
                    throw py::type_error(key == "cls"
                                             ? qualname + " got multiple values for argument 'cls'"
                                             : qualname + " got an unexpected keyword argument '" +
                                                   key + "'");
                    // NOLINTEND(performance-inefficient-string-concatenation)
                }
                have_cls = true;
            }
            if (args.size() > 1) {
                throw py::type_error(qualname + " takes 1 positional argument but " +
                                     std::to_string(args.size()) + " were given");
            }
            if (!have_cls) {
                throw py::type_error(qualname + " missing 1 required positional argument: 'cls'");
            }
            raise_exception(kInaccessible);
        },
        py::name("__new__"),
        py::doc("__new__(cls)\n--\n\nRefused: instances come only from the library. Always "
                "raises\nException(\"Inaccessible due to protection level\").")));
}

// The type slot behind `cls(...)`: the class's own `__new__` (the guard) with the same
// arguments, so calls fail exactly as the guard makes them fail.
inline PyObject* guarded_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    PyObject* guard = PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__new__");
    if (guard == nullptr) {
        return nullptr;
    }
    const Py_ssize_t n = PyTuple_GET_SIZE(args);
    PyObject* full = PyTuple_New(n + 1);
    if (full == nullptr) {
        Py_DECREF(guard);
        return nullptr;
    }
    Py_INCREF(type);
    PyTuple_SET_ITEM(full, 0, reinterpret_cast<PyObject*>(type));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = PyTuple_GET_ITEM(args, i);
        Py_INCREF(item);
        PyTuple_SET_ITEM(full, i + 1, item);
    }
    PyObject* result = PyObject_Call(guard, full, kwds);
    Py_DECREF(full);
    Py_DECREF(guard);
    return result;
}

// The construction guard, and no way around it: with a type slot of its own the class refuses
// `pybind11_object.__new__(cls)` as unsafe, which would otherwise make an instance without its
// C++ object. The factories allocate through pybind11 and never reach the slot.
//
// pybind11 gives every class an `__init__` of its own that takes any arguments and refuses them
// all; no call reaches it past the guard, yet help(), inspect and type checkers would read it
// as the class's constructor. Removed, the class inherits the same function from pybind11's
// base class, and `__new__` alone says how the class is called.
template <typename PyClass>
void add_construction_guard(PyClass& cls) {
    add_guard_method(cls);
    py::delattr(cls, "__init__");
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    type->tp_new = guarded_tp_new;
    PyType_Modified(type);
}

// The allocation of pybind11's base class, which every class of the package inherits.
inline newfunc& pybind11_base_new() {
    static newfunc base = nullptr;
    return base;
}

inline PyObject* own_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    return pybind11_base_new()(type, args, kwds);
}

// For a class that callers construct: `cls(...)` allocates as before and pybind11 makes sure
// `__init__` builds the C++ object, while the base allocation called directly
// (`cls.__new__(cls)`), which would hand out an instance without one, is refused as unsafe.
template <typename PyClass>
void refuse_base_allocation(PyClass& cls) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    if (pybind11_base_new() == nullptr) {
        pybind11_base_new() = type->tp_new;
    }
    type->tp_new = own_tp_new;
    PyType_Modified(type);
}

}  // namespace vesk::bindings
