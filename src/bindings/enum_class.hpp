// Builds a Python enumeration class from one of the core's member tables, through the
// functional form of enum.Enum / enum.Flag, so that the class is a genuine subclass with the
// table's members in definition order, module and qualified name.
#pragma once

#include <Python.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "bindings/module_building.hpp"
#include "format/enums.hpp"

namespace vesk::bindings {

inline constexpr const char* kFormatEnumModule = "vesk_data_access._internal._enum";
inline constexpr const char* kPublicEnumModule = "vesk_data_access.common";

// The module whose Python class stands for `cls`: the format's enumerations live in `_enum`, the
// public ones in `common`. Compared by name, as Python knows the classes: a table's name is
// unique across the format's and the public enumerations.
[[nodiscard]] inline const char* enum_module(const format::EnumClass& cls) {
    const bool of_format = std::ranges::any_of(
        format::kFormatEnums, [&cls](const format::EnumClass* c) { return c->name == cls.name; });
    return of_format ? kFormatEnumModule : kPublicEnumModule;
}

[[nodiscard]] inline PyObject* new_str(std::string_view text) {
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
}

// `base` is enum.Enum or enum.Flag; `boundary` (may be null) is passed as `boundary=`. Returns
// a new reference, or nullptr with a Python error set.
[[nodiscard]] inline PyObject* make_enum_class(PyObject* base, const format::EnumClass& cls,
                                               PyObject* boundary) {
    PyObject* result = nullptr;
    PyObject* name = new_str(cls.name);
    PyObject* module = PyUnicode_FromString(enum_module(cls));
    PyObject* members = PyList_New(0);
    PyObject* args = nullptr;
    PyObject* kwargs = PyDict_New();
    bool ok = name != nullptr && module != nullptr && members != nullptr && kwargs != nullptr;
    for (const format::EnumMember& m : cls.members) {
        if (!ok) {
            break;
        }
        PyObject* member_name = new_str(m.name);
        PyObject* value = PyLong_FromLongLong(m.value);
        PyObject* item = member_name != nullptr && value != nullptr
                             ? PyTuple_Pack(2, member_name, value)
                             : nullptr;
        ok = item != nullptr && PyList_Append(members, item) == 0;
        Py_XDECREF(member_name);
        Py_XDECREF(value);
        Py_XDECREF(item);
    }
    ok = ok && PyDict_SetItemString(kwargs, "module", module) == 0 &&
         PyDict_SetItemString(kwargs, "qualname", name) == 0 &&
         (boundary == nullptr || PyDict_SetItemString(kwargs, "boundary", boundary) == 0);
    if (ok && (args = PyTuple_Pack(2, name, members)) != nullptr) {
        result = PyObject_Call(base, args, kwargs);
    }
    Py_XDECREF(name);
    Py_XDECREF(module);
    Py_XDECREF(members);
    Py_XDECREF(args);
    Py_XDECREF(kwargs);
    return result;
}

// Binds `Enum` (and `Flag` when `bind_flag`) of the enum module as module attributes, then
// creates every class of `classes` and binds it under its name, in order. Bit-flag classes
// are made with the strict boundary: the interpreter's default differs between patch releases,
// and strict is what we document (a value with an unknown bit raises ValueError). False with a
// Python error set.
[[nodiscard]] inline bool add_enum_classes(PyObject* module, bool bind_flag,
                                           std::span<const format::EnumClass* const> classes) {
    PyObject* enum_base = import_attr("enum", "Enum");
    PyObject* flag_base = enum_base != nullptr ? import_attr("enum", "Flag") : nullptr;
    PyObject* strict = flag_base != nullptr ? import_attr("enum", "STRICT") : nullptr;
    bool ok = strict != nullptr && add_to_module(module, "Enum", Py_NewRef(enum_base)) &&
              (!bind_flag || add_to_module(module, "Flag", Py_NewRef(flag_base)));
    for (const format::EnumClass* cls : classes) {
        ok = ok && add_to_module(module, std::string(cls->name).c_str(),
                                 cls->is_flag ? make_enum_class(flag_base, *cls, strict)
                                              : make_enum_class(enum_base, *cls, nullptr));
    }
    Py_XDECREF(enum_base);
    Py_XDECREF(flag_base);
    Py_XDECREF(strict);
    return ok;
}

}  // namespace vesk::bindings
