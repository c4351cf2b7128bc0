// What help() and editors see of the bindings: Python type names in the signatures of arguments
// and results that the bindings take and give as plain Python objects, and read-only and
// settable properties whose getters and setters show their value's type.
//
// Most arguments are taken as plain objects on purpose: the bindings convert and check them
// themselves, with the interpreter's own rules and the library's own messages, which pybind11's
// casters would replace with theirs. `Typed<"...">` changes nothing but the name in the
// signature.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vesk::bindings {

namespace py = pybind11;

// A string literal as a template argument.
template <std::size_t N>
struct TypeName {
    char text[N];
    // NOLINTNEXTLINE(google-explicit-constructor): written as a literal in template arguments.
    constexpr TypeName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

// Any Python object, shown in signatures as `Name` (a Python type expression).
template <TypeName Name>
class Typed : public py::object {
  public:
    using py::object::object;
    Typed() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): results are returned as plain objects.
    Typed(py::object value) : py::object(std::move(value)) {}
    // Every object is taken: the binding checks it itself.
    static bool check_(py::handle /*unused*/) { return true; }
};

// `module.qualname` of a bound class, as pybind11 writes it in signatures.
inline std::string qualified_name(py::handle cls) {
    return py::cast<std::string>(cls.attr("__module__")) + "." +
           py::cast<std::string>(cls.attr("__qualname__"));
}

// A property `name` of `cls` with the help text `doc`: its getter shows `type` as its result;
// a setter, when given, takes its value by that type and returns nothing. The getter and the
// setter are built with pybind11's own signature text turned off, since `type` is known only
// when the property is made (the record field tables carry it).
template <typename Getter, typename Setter>
void def_property_typed(py::handle cls, const char* name, Getter&& getter, Setter&& setter,
                        std::string_view type, const char* doc) {
    const std::string self = "(self: " + qualified_name(cls);
    const std::string get_doc = self + ") -> " + std::string(type) + "\n\n" + doc;
    const std::string set_doc = self + ", value: " + std::string(type) + ") -> None\n\n" + doc;
    py::object fset = py::none();
    py::cpp_function fget;
    {
        py::options options;
        options.disable_function_signatures();
        fget = py::cpp_function(std::forward<Getter>(getter), py::is_method(cls),
                                py::doc(get_doc.c_str()));
        if constexpr (!std::is_same_v<std::decay_t<Setter>, std::nullptr_t>) {
            fset = py::cpp_function(std::forward<Setter>(setter), py::is_method(cls),
                                    py::doc(set_doc.c_str()));
        }
    }
    py::object property = py::reinterpret_borrow<py::object>(
        reinterpret_cast<PyObject*>(&PyProperty_Type))(fget, fset, py::none(), doc);
    py::setattr(cls, name, property);
}

// A read-only property (see def_property_typed).
template <typename Getter>
void def_readonly(py::handle cls, const char* name, Getter&& getter, std::string_view type,
                  const char* doc) {
    def_property_typed(cls, name, std::forward<Getter>(getter), nullptr, type, doc);
}

}  // namespace vesk::bindings

namespace pybind11::detail {

template <vesk::bindings::TypeName Name>
struct handle_type_name<vesk::bindings::Typed<Name>> {
    static constexpr auto name = const_name(Name.text);
};

}  // namespace pybind11::detail
