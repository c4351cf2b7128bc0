// ValueRange: an inclusive range of two floats, a window of m/z, wavelength or retention time.
#include <Python.h>
#include <structmember.h>

#include <cmath>
#include <cstddef>
#include <span>

#include "bindings/convert.hpp"
#include "bindings/hash_fold.hpp"
#include "vesk_data_access/common/value_types.hpp"

namespace vesk::bindings::value_types {
namespace {

// One strict comparison: the second value becomes `min` unless the first is strictly smaller
// (equal values, either NaN).
void set_range(ValueRangeObject* self, double value1, double value2) {
    if (value1 < value2) {
        self->min = value1;
        self->max = value2;
    } else {
        self->min = value2;
        self->max = value1;
    }
}

int value_range_init(PyObject* self, PyObject* args, PyObject* kwds) {
    double value1 = 0.0;
    double value2 = 0.0;
    if (!parse_two_doubles(args, kwds, "OO:ValueRange", "value1", "value2", value1, value2)) {
        return -1;
    }
    set_range(cast<ValueRangeObject>(self), value1, value2);
    return 0;
}

constexpr TextField kValueRangeText[] = {
    {"", "min", Style::Fixed5},
    {" to ", "max", Style::Fixed5},
};

PyObject* value_range_text(PyObject* self) {
    auto* range = cast<ValueRangeObject>(self);
    return text_of(self, &value_range_type, kValueRangeText, {range->min, range->max});
}

PyObject* value_range_min(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<ValueRangeObject>(self)->min);
}

PyObject* value_range_max(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<ValueRangeObject>(self)->max);
}

// contains_value(value): inclusive at both ends, no tolerance; a NaN anywhere gives False.
PyObject* value_range_contains_value(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
    Py_ssize_t given = nargs + (kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0);
    if (given != 1) {
        PyErr_Format(PyExc_TypeError, "contains_value() takes exactly one argument (%zd given)",
                     given);
        return nullptr;
    }
    if (nargs == 0) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, 0);
        if (PyUnicode_CompareWithASCIIString(keyword, "value") != 0) {
            PyErr_Format(PyExc_TypeError,
                         "contains_value() got an unexpected keyword argument '%S'", keyword);
            return nullptr;
        }
    }
    double value = 0.0;
    if (!to_double(args[0], value)) {
        return nullptr;
    }
    auto* range = cast<ValueRangeObject>(self);
    return PyBool_FromLong(range->min <= value && value <= range->max);
}

// The hash of a bound as the interpreter hashes the float it would hold. A NaN float hashes by
// the identity of the object holding it, so a NaN bound takes this range's identity: stable
// for the range, as with a stored float object.
Py_hash_t bound_hash(PyObject* self, double value) {
    if (std::isnan(value)) {
        return PyBaseObject_Type.tp_hash(self);
    }
    PyObject* number = PyFloat_FromDouble(value);
    if (number == nullptr) {
        return -1;
    }
    Py_hash_t h = PyObject_Hash(number);
    Py_DECREF(number);
    return h;
}

bool fold_value_range(PyObject* self, HashFold& fold) {
    auto* range = cast<ValueRangeObject>(self);
    Py_hash_t h_min = bound_hash(self, range->min);
    if (h_min == -1 || !fold.add(h_min)) {
        return false;
    }
    Py_hash_t h_max = bound_hash(self, range->max);
    return h_max != -1 && fold.add(h_max);
}

// __hash__(): the unbounded integer 31 * (31 * 1 + h(min)) + h(max).
PyObject* value_range_hash_method(PyObject* self, PyObject*) {
    HashFold fold;
    return fold_value_range(self, fold) ? fold.value() : nullptr;
}

Py_hash_t value_range_hash(PyObject* self) {
    HashFold fold;
    return fold_value_range(self, fold) ? fold.hash() : -1;
}

// Equality is by value and answers False, never NotImplemented, for any object that is not a
// ValueRange (subclasses count); `!=` is its negation. No ordering.
PyObject* value_range_richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    bool equal = false;
    if (PyObject_TypeCheck(other, &value_range_type)) {
        auto* a = cast<ValueRangeObject>(self);
        auto* b = cast<ValueRangeObject>(other);
        equal = !(a->min != b->min) && !(a->max != b->max);
    }
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

// Copying and pickling call the constructor again. (max, min) in that order gives back the very
// bounds stored, signed zeros and NaN included, since the strict comparison fails for them.
PyObject* value_range_reduce(PyObject* self, PyObject*) {
    auto* range = cast<ValueRangeObject>(self);
    return Py_BuildValue("O(dd)", Py_TYPE(self), range->max, range->min);
}

PyMethodDef value_range_methods[] = {
    {"contains_value",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(value_range_contains_value)),
     METH_FASTCALL | METH_KEYWORDS,
     "contains_value($self, value)\n--\n\n"
     "True when min <= value <= max: both ends included, no tolerance; False when value or a\n"
     "bound is NaN.\n\n"
     "Raises:\n"
     "    TypeError: value is no number."},
    // Coexists with the hash slot: hash() uses the slot, while __hash__() itself returns the
    // unreduced integer.
    {"__hash__", value_range_hash_method, METH_NOARGS | METH_COEXIST,
     "__hash__($self, /)\n--\n\n"
     "The unbounded integer 31 * (31 + hash(min)) + hash(max); hash() reduces it as for any\n"
     "int. Equal ranges hash alike."},
    {"__reduce__", value_range_reduce, METH_NOARGS,
     "__reduce__($self, /)\n--\n\nFor copy and pickle: the class and (max, min), which give "
     "back the same bounds."},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef value_range_getset[] = {
    {"min", value_range_min, nullptr, "The lower bound (a float).", nullptr},
    {"max", value_range_max, nullptr, "The upper bound (a float).", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMemberDef value_range_members[] = {
    {"_ValueRange__min", kMemberDouble, offsetof(ValueRangeObject, min), kMemberReadOnly, nullptr},
    {"_ValueRange__max", kMemberDouble, offsetof(ValueRangeObject, max), kMemberReadOnly, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

SlotText value_range_texts[] = {
    {"__new__",
     "__new__($type, *args, **kwargs)\n--\n\n"
     "A new ValueRange of class type, both bounds 0.0 until __init__ sets them."},
    {"__init__",
     "__init__($self, /, value1, value2)\n--\n\n"
     "Sets the bounds from value1 and value2, the smaller as min; see help(ValueRange)."},
    {"__repr__",
     "__repr__($self, /)\n--\n\n"
     "The text form: min, \" to \" and max, each with five decimals: \"1.50000 to 2.00000\"."},
    {"__str__",
     "__str__($self, /)\n--\n\n"
     "The text form: min, \" to \" and max, each with five decimals: \"1.50000 to 2.00000\"."},
    {"__eq__",
     "__eq__($self, value, /)\n--\n\n"
     "True when value is a ValueRange (a subclass counts) with equal bounds; False for any\n"
     "other object, and when a bound is NaN."},
    {"__ne__", "__ne__($self, value, /)\n--\n\nThe negation of ==."},
    {"__lt__",
     "__lt__($self, value, /)\n--\n\n"
     "Ranges have no order: returns NotImplemented (< between two ranges raises TypeError)."},
    {"__le__",
     "__le__($self, value, /)\n--\n\n"
     "Ranges have no order: returns NotImplemented (<= between two ranges raises TypeError)."},
    {"__gt__",
     "__gt__($self, value, /)\n--\n\n"
     "Ranges have no order: returns NotImplemented (> between two ranges raises TypeError)."},
    {"__ge__",
     "__ge__($self, value, /)\n--\n\n"
     "Ranges have no order: returns NotImplemented (>= between two ranges raises TypeError)."},
};

}  // namespace

std::span<SlotText> value_range_slot_texts{value_range_texts};

// The slots not named below stay empty (PyType_Ready fills them from object).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

PyTypeObject value_range_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.ValueRange",
    .tp_basicsize = sizeof(ValueRangeObject),
    .tp_repr = value_range_text,
    .tp_hash = value_range_hash,
    .tp_str = value_range_text,
    .tp_flags = kTypeFlags,
    .tp_doc =
        "ValueRange(value1, value2)\n--\n\n"
        "An inclusive range of two floats: an m/z, wavelength (nm) or retention-time (minutes)\n"
        "window.\n\n"
        "The smaller value becomes min (for equal values, or with a NaN, value2 does). Ranges\n"
        "are read-only and compare and hash by value; the text form is \"1.50000 to 2.00000\".\n\n"
        "Args:\n"
        "    value1: one bound: a float, an int, or an object with __float__ or __index__ (such\n"
        "        as a numpy number or a Decimal); a str is refused.\n"
        "    value2: the other bound, likewise.\n\n"
        "Raises:\n"
        "    TypeError: a bound is no number (a str, None).\n"
        "    OverflowError: an int too large for a float.",
    .tp_richcompare = value_range_richcompare,
    .tp_methods = value_range_methods,
    .tp_members = value_range_members,
    .tp_getset = value_range_getset,
    .tp_init = value_range_init,
    .tp_new = PyType_GenericNew,
};

#pragma GCC diagnostic pop

PyObject* new_value_range(double value1, double value2) {
    auto* range = alloc_object<ValueRangeObject>(&value_range_type);
    if (range != nullptr) {
        set_range(range, value1, value2);
    }
    return reinterpret_cast<PyObject*>(range);
}

}  // namespace vesk::bindings::value_types
