// What the condition classes of `qual` share with each other and with the analyses:
// AcquisitionCondition's C++ object (acquisition_condition.cpp), the maker of its additional
// conditions (additional_conditions.cpp), and the comparisons the matching of spectra uses.
//
// An AcquisitionCondition holds the core value it was built from and the Python objects of its
// seven plain fields. Its additional conditions become a Python list only when asked for (most
// conditions are never looked at that closely); until then text and hash use temporary objects
// built from the core value, and equality compares core values without any Python call. Once
// the list exists it is the caller's to change, so from then on text, hash and equality use it.
#pragma once

#include <pybind11/pybind11.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "analysis/acquisition_condition.hpp"
#include "bindings/record_handles.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;

inline bool truth(PyObject* result) {
    if (result == nullptr) {
        throw py::error_already_set();
    }
    const int value = PyObject_IsTrue(result);
    Py_DECREF(result);
    if (value < 0) {
        throw py::error_already_set();
    }
    return value != 0;
}

// `a != b` as the interpreter evaluates it, with `a` on the left.
inline bool differ(const py::handle& a, const py::handle& b) {
    return truth(PyObject_RichCompare(a.ptr(), b.ptr(), Py_NE));
}

// What help() says of a field: its type and its text.
struct FieldDoc {
    const char* type;
    const char* doc;
};

// How __hash__ folds its fields.
inline constexpr const char* kFoldedHash =
    "The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;\n"
    "__hash__() returns that unbounded integer, and hash() reduces it as for any int.";

// A new Python object of the additional condition `c`, of the class of `c.kind`; a scan
// condition built from a stored record takes that record's own range objects.
py::object make_additional(const analysis::AdditionalCondition& c,
                           TripleQScanConditionHandle* record);

// ---------------------------------------------------------------- AcquisitionCondition

struct AcquisitionConditionHandle {
    std::shared_ptr<const analysis::AcquisitionCondition> core;
    std::array<py::object, 7> fields;
    py::object additional;  // the list, once asked for
    // A condition built from a stored record: the record's scan condition, whose range
    // objects its scan condition shares.
    py::object scan_record;
    // Counted up when the list is made: the analysis whose spectrum owns this condition
    // decides that spectrum on its own object from then on.
    std::shared_ptr<std::uint64_t> list_made;

    [[nodiscard]] bool has_list() const { return static_cast<bool>(additional); }

    // The additional conditions of the core value as new objects.
    [[nodiscard]] py::list build_list() const;
    // The list, made on the first call.
    py::object list();
    // The list if it was made, else the same conditions as temporary objects.
    [[nodiscard]] py::object current_list() const;
};

// A stand-in object of a core value that belongs to no record.
std::shared_ptr<AcquisitionConditionHandle> make_condition(
    std::shared_ptr<const analysis::AcquisitionCondition> core);

// From a stored condition record and the core condition record linked to it.
std::shared_ptr<AcquisitionConditionHandle> condition_from_record(
    InternalAcquisitionConditionHandle& record);

// From one spectrum's description.
std::shared_ptr<AcquisitionConditionHandle> condition_from_description(
    InternalSpectrumDescriptionHandle& description);

// The AcquisitionCondition type object, looked up once.
PyTypeObject* condition_type();

// Our own condition whose equality the core can decide: the exact class, list not made.
inline AcquisitionConditionHandle* plain_condition(const py::handle& obj,
                                                   PyTypeObject* condition_type) {
    if (Py_TYPE(obj.ptr()) != condition_type) {
        return nullptr;
    }
    // The exact class holds one C++ value, reached without the registry's look-up by type
    // name (this runs for every condition of every search).
    auto* value = reinterpret_cast<py::detail::instance*>(obj.ptr())
                      ->get_value_and_holder()
                      .value_ptr<AcquisitionConditionHandle>();
    auto& handle = value != nullptr ? *value : obj.cast<AcquisitionConditionHandle&>();
    return handle.has_list() ? nullptr : &handle;
}

// A condition compared with itself: its additional conditions are one list, equal element by
// element through identity, so only the plain fields can differ (a NaN). None, ints and floats,
// most of the fields, are answered without the interpreter's comparison.
inline bool equal_to_itself(const AcquisitionConditionHandle& self) {
    for (const py::object& field : self.fields) {
        PyObject* value = field.ptr();
        if (value == Py_None || PyLong_CheckExact(value)) {
            continue;
        }
        if (PyFloat_CheckExact(value) ? std::isnan(PyFloat_AS_DOUBLE(value))
                                      : differ(field, field)) {
            return false;
        }
    }
    return true;
}

}  // namespace vesk::bindings::qual
