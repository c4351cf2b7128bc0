// Which spectra of a qualitative analysis have a caller's acquisition condition.
//
// The core groups the spectra into classes of equal conditions and takes, per request, one
// flag per class. Deciding a flag is the Python equality of the linked condition with the
// caller's; when both are our own conditions without a made additional list it is the core's
// comparison of their values, with no Python call at all. A spectrum whose link was replaced, or
// whose own condition object's additional list was made, stands in a class of its own that is
// decided on its actual object.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "bindings/qual_conditions.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;

struct ConditionClasses {
    std::vector<std::int32_t> spectrum_class;
    // Per class: the core value when the core may decide it, else null.
    std::vector<const analysis::Condition*> values;
    // Per class: the object compared in Python; null for a class value of no object yet (a
    // stand-in is made when first needed).
    std::vector<py::object> objects;
    // Per class: whether a spectrum with a retention time is in it; only those are ever
    // compared.
    std::vector<std::uint8_t> used;
    PyTypeObject* condition_type = nullptr;

    [[nodiscard]] std::size_t size() const { return values.size(); }

    void add(const analysis::Condition* value, py::object object) {
        values.push_back(value);
        objects.push_back(std::move(object));
    }

    const py::object& object(std::size_t k) {
        if (!objects[k]) {
            objects[k] =
                py::cast(make_condition(std::make_shared<analysis::Condition>(*values[k])));
        }
        return objects[k];
    }

    // A class decided by the core: a condition compared with itself has its additional
    // conditions equal by identity.
    [[nodiscard]] bool core_equal(std::size_t k, const ConditionHandle& plain,
                                  const py::object& condition) const {
        return objects[k].ptr() == condition.ptr() ? equal_to_itself(plain)
                                                   : analysis::equal(*values[k], *plain.core);
    }

    // Per class: `linked == condition`.
    [[nodiscard]] std::vector<std::uint8_t> equal_to(const py::object& condition) {
        std::vector<std::uint8_t> out(size(), 0);
        const ConditionHandle* plain = plain_condition(condition, condition_type);
        for (std::size_t k = 0; k < size(); ++k) {
            if (used[k] == 0) {
                continue;
            }
            out[k] = values[k] != nullptr && plain != nullptr
                         ? core_equal(k, *plain, condition)
                         : truth(PyObject_RichCompare(object(k).ptr(), condition.ptr(), Py_EQ));
        }
        return out;
    }

    // Per option condition and class: the linked condition is in the set of the options'
    // conditions and `option_condition != linked` is false.
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> served_by(
        const std::vector<py::object>& conditions, const py::object& condition_set) {
        std::vector<std::int8_t> in_set(size(), -1);
        std::vector<std::vector<std::uint8_t>> out;
        out.reserve(conditions.size());
        for (const py::object& condition : conditions) {
            std::vector<std::uint8_t> matches(size(), 0);
            const ConditionHandle* plain = plain_condition(condition, condition_type);
            for (std::size_t k = 0; k < size(); ++k) {
                if (used[k] == 0) {
                    continue;
                }
                if (values[k] != nullptr && plain != nullptr) {
                    // Equal conditions of ours hash alike, so the set holds this one.
                    matches[k] = core_equal(k, *plain, condition);
                    continue;
                }
                if (in_set[k] < 0) {
                    const int found = PySet_Contains(condition_set.ptr(), object(k).ptr());
                    if (found < 0) {
                        throw py::error_already_set();
                    }
                    in_set[k] = static_cast<std::int8_t>(found);
                }
                matches[k] = in_set[k] != 0 && !differ(condition, object(k));
            }
            out.push_back(std::move(matches));
        }
        return out;
    }
};

}  // namespace vesk::bindings::qual
