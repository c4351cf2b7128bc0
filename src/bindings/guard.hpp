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
// level"). It behaves as a Python `def __new__(cls)` would, so a call with arguments fails
// earlier with the interpreter's own TypeError (unexpected keyword first, then the count).
// Instances are made by the class's private factories, which allocate through pybind11 and
// never reach this slot.
template <typename PyClass>
void add_construction_guard(PyClass& cls) {
    const std::string qualname = py::cast<std::string>(cls.attr("__qualname__")) + ".__new__()";
    cls.attr("__new__") = py::staticmethod(py::cpp_function(
        [qualname](const py::args& args, const py::kwargs& kwargs) -> py::object {
            bool have_cls = !args.empty();
            for (const auto& item : kwargs) {
                const std::string key = py::cast<std::string>(py::str(item.first));
                if (key != "cls" || have_cls) {
                    throw py::type_error(key == "cls"
                                             ? qualname + " got multiple values for argument 'cls'"
                                             : qualname + " got an unexpected keyword argument '" +
                                                   key + "'");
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
        py::name("__new__")));
}

}  // namespace vesk::bindings
