// Private construction and class-private member names.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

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

// Installs `__new__(cls)`, which always raises Exception("Inaccessible due to protection
// level"). It takes exactly one argument, so a call with arguments fails earlier with the
// interpreter's TypeError. Instances are made by the class's private factories, which
// allocate through pybind11 and never reach this slot.
template <typename PyClass>
void add_construction_guard(PyClass& cls) {
    cls.attr("__new__") = py::staticmethod(
        py::cpp_function([](py::object /*cls*/) -> py::object { raise_exception(kInaccessible); },
                         py::name("__new__"), py::arg("cls")));
}

}  // namespace vesk::bindings
