// Python values of the core's record fields: enumeration members, ranges, lists, dictionaries,
// and the 31-fold hash of the condition records.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "bindings/common_capi.hpp"
#include "bindings/enum_class.hpp"
#include "bindings/hash_fold.hpp"
#include "format/enums.hpp"
#include "records/range_value.hpp"
#include "records/supplemental_properties.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// The Python enumeration class of a core table, looked up once. The classes live for the
// whole process (their modules are never unloaded), so the references are kept on purpose.
inline py::handle enum_class(const format::EnumClass& cls) {
    static std::unordered_map<const format::EnumClass*, PyObject*> classes;
    auto found = classes.find(&cls);
    if (found != classes.end()) {
        return found->second;
    }
    py::object obj = py::module_::import(enum_module(cls)).attr(std::string(cls.name).c_str());
    PyObject* ptr = obj.release().ptr();
    classes.emplace(&cls, ptr);
    return ptr;
}

// The member of a value the core has already checked: calling the class is the enumeration's
// own lookup.
inline py::object enum_member(const format::EnumClass& cls, std::int64_t value) {
    return enum_class(cls)(value);
}

inline py::object optional_enum_member(const format::EnumClass& cls,
                                       const std::optional<std::int64_t>& value) {
    return value ? enum_member(cls, *value) : py::none();
}

inline py::object to_py(const std::optional<std::string>& value) {
    return value ? py::object(py::str(*value)) : py::none();
}

inline py::object to_py(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::none();
}

template <typename Int>
requires std::is_integral_v<Int> py::object to_py(const std::optional<Int>& value) {
    if (!value) {
        return py::none();
    }
    if constexpr (std::is_same_v<Int, bool>) {
        return py::bool_(*value);
    } else {
        return py::int_(*value);
    }
}

// A double read from the file, or the integer 0 that the class keeps as its default.
inline py::object float_or_int_zero(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::int_(0));
}

inline py::object value_range(const records::RangeValue& range) {
    const CommonApi* api = common_api();
    if (api == nullptr) {
        throw py::error_already_set();
    }
    PyObject* obj = api->new_value_range(range.value1, range.value2);
    if (obj == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(obj);
}

inline py::object optional_value_range(const std::optional<records::RangeValue>& range) {
    return range ? value_range(*range) : py::none();
}

template <typename T>
py::object optional_list(const std::optional<std::vector<T>>& values) {
    if (!values) {
        return py::none();
    }
    py::list out(values->size());
    for (std::size_t i = 0; i < values->size(); ++i) {
        out[i] = py::cast((*values)[i]);
    }
    return out;
}

// Brings `dict` up to date with the core's entries: setting every entry in order gives the
// same keys, values and order as filling it afresh, since keys only ever gain values.
inline void sync_supplemental(py::object& dict, const records::SupplementalProperties& props) {
    if (!dict) {
        dict = py::dict();
    }
    auto d = py::reinterpret_borrow<py::dict>(dict);
    for (const auto& [key, value] : props.entries()) {
        d[py::str(key)] = py::str(value);
    }
}

// The 31-fold hash of the condition records, raising the Python error of a failed step.
inline void fold_hash_of(HashFold& fold, const py::handle& value) {
    if (!fold.add_object(value.ptr())) {
        throw py::error_already_set();
    }
}

inline void fold_integer(HashFold& fold, Py_hash_t value) {
    if (!fold.add(value)) {
        throw py::error_already_set();
    }
}

inline py::object folded(const HashFold& fold) {
    PyObject* value = fold.value();
    if (value == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(value);
}

}  // namespace vesk::bindings
