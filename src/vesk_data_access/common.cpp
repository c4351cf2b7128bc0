// vesk_data_access.common: the public enumerations and the four value types in which the
// library hands out ranges and points. The value types are static C types holding C doubles
// (no instance dictionary), because decoders create them by the million; the other extension
// modules create them through the capsule `_C_API` (src/bindings/common_capi.hpp), whose list
// builders fill a whole result list in one pass.
#include <Python.h>
#include <structmember.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

#include "bindings/common_capi.hpp"
#include "bindings/convert.hpp"
#include "bindings/enum_class.hpp"
#include "bindings/hash_fold.hpp"
#include "bindings/module_building.hpp"
#include "format/enums.hpp"
#include "format/points.hpp"

namespace {

using vesk::bindings::add_to_module;
using vesk::bindings::to_double;
using vesk::bindings::to_int32;

#if PY_VERSION_HEX >= 0x030C0000
// Python 3.12 brought the Py_ prefixed member constants into Python.h; the older names in the
// other branch come from structmember.h. The member tables below use the k names, so they read the
// same under either version.
constexpr int kMemberDouble = Py_T_DOUBLE;
constexpr int kMemberInt = Py_T_INT;
constexpr int kMemberReadOnly = Py_READONLY;
#else
constexpr int kMemberDouble = T_DOUBLE;
constexpr int kMemberInt = T_INT;
constexpr int kMemberReadOnly = READONLY;
#endif

// PyObject_HEAD must stay the first member, because cast() reinterprets a PyObject* as this
// struct. Code that creates or fills an instance with given bounds goes through set_range(), so
// min <= max holds unless a bound is NaN. An object made by __new__ without __init__ is zeroed and
// reads as 0.0 to 0.0.
struct ValueRangeObject {
    PyObject_HEAD double min;
    double max;
};

// SpectrumPoint (x, intensity) and ChromatogramPoint (retention time in `x`, intensity).
struct PointObject {
    // One layout serves two Python types, and the type pointer in the head tells them apart. A
    // change here therefore reaches the getters, text forms, member tables and list builders of
    // both.
    PyObject_HEAD double x;
    double intensity;
};

// The C field base_x is the constructor argument base_x, but Python reads it back through the
// property base_x_value. The 32-bit index may be followed by padding, so the member table takes
// its positions from offsetof.
struct SpectrumBasedPointObject {
    PyObject_HEAD std::int32_t spectrum_index;
    double retention_time;
    double intensity;
    double base_x;
};

template <typename T>
T* cast(PyObject* obj) {
    // Nothing is checked here: the caller must already know the object's type. For self the
    // interpreter's method and slot wrappers have seen to that; any other object needs a type
    // check first, as in value_range_richcompare().
    return reinterpret_cast<T*>(obj);
}

// The functions below compare against these type objects, while the type objects further down name
// those same functions in their slots. Declaring them first breaks that circle.
extern PyTypeObject value_range_type;
extern PyTypeObject spectrum_point_type;
extern PyTypeObject chromatogram_point_type;
extern PyTypeObject spectrum_based_point_type;

// Allocation for objects the library creates itself: the types hold no references (no garbage
// collector tracking) and every field is written right after, so the object allocator and
// PyObject_Init do; the generic tp_alloc (zeroing, GC checks) made the million-point list
// about 1.5 times slower. A free list would not help there: the points all live at once.
template <typename T>
T* alloc_object(PyTypeObject* type) {
    // T must be the struct whose size the type gives as tp_basicsize. Memory from PyObject_Malloc
    // matches the deallocation these types inherit from object. It is not zeroed, so a field the
    // caller forgets to write would hold garbage.
    void* memory = PyObject_Malloc(sizeof(T));
    if (memory == nullptr) {
        PyErr_NoMemory();
        return nullptr;
    }
    // Sets the type and a reference count of one; the result is a new reference that the caller
    // owns.
    return cast<T>(PyObject_Init(static_cast<PyObject*>(memory), type));
}

// One strict comparison: the second value becomes `min` unless the first is strictly smaller
// (equal values, either NaN).
void set_range(ValueRangeObject* self, double value1, double value2) {
    // (5, 2) fails the test and is stored as min 2, max 5; (2, 5) passes and gives the same range.
    // (NaN, 2) also fails and becomes min 2, max NaN. value_range_reduce() relies on exactly this
    // outcome, so turning < into <= would change which signed zero ends up in which bound.
    if (value1 < value2) {
        self->min = value1;
        self->max = value2;
    } else {
        self->min = value2;
        self->max = value1;
    }
}

// ---- text forms --------------------------------------------------------------------------

enum class Style { Shortest, Fixed5, Integer };

// One piece of a text form: the literal prefix, then a value. The fast path takes the value from a
// C array at the same position, the subclass path from the attribute called property, so the order
// of the fields must match the order of the values passed to text_of().
struct TextField {
    const char* prefix;
    const char* property;
    Style style;
};

bool append_double(std::string& out, double value, char code, int precision, int flags) {
    // The returned text belongs to the caller and must go back through PyMem_Free. The code 'r'
    // requires precision 0, which is why the Shortest style passes it.
    char* text = PyOS_double_to_string(value, code, precision, flags, nullptr);
    if (text == nullptr) {
        return false;
    }
    out += text;
    PyMem_Free(text);
    return true;
}

// The text of an exact instance, from its C fields: str() of a float is the shortest text that
// reads back ("1e-05", "1000.0"), ".5f" the fixed-point form, both as the interpreter writes
// them.
template <std::size_t N>
PyObject* text_from_fields(const TextField (&fields)[N], const double (&values)[N]) try {
    // Works from C values alone, without creating a Python object for each part. ValueRange(2, 1)
    // holds 1 and 2 and gives "1.00000 to 2.00000"; a spectrum point of 445.12 and 1000 gives
    // "445.12, 1000.0".
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        out += fields[i].prefix;
        bool ok = true;
        switch (fields[i].style) {
            case Style::Shortest:
                // Without Py_DTSF_ADD_DOT_0 a whole number would lose its ".0", and 1000.0 would
                // read "1000", unlike str() of the float.
                ok = append_double(out, values[i], 'r', 0, Py_DTSF_ADD_DOT_0);
                break;
            case Style::Fixed5:
                ok = append_double(out, values[i], 'f', 5, 0);
                break;
            case Style::Integer:
                // The value arrives as a double because the array has one element type. A double
                // holds every 32-bit integer exactly, so the cast back loses nothing.
                out += std::to_string(static_cast<long long>(values[i]));
                break;
        }
        if (!ok) {
            return nullptr;
        }
    }
    return PyUnicode_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
} catch (const std::bad_alloc&) {
    // The function is called from the interpreter's C code, which a C++ exception must not pass
    // through. A failed string allocation becomes MemoryError here, and PyErr_NoMemory() returns
    // the null that reports it.
    return PyErr_NoMemory();
}

// The text of an instance of a subclass: each part is read through its public property, which
// the subclass may have redefined.
template <std::size_t N>
PyObject* text_from_properties(PyObject* self, const TextField (&fields)[N]) {
    // Collects prefix and value texts in turn in a list and joins them at the end. The loop stops
    // at the first part that fails, and the null result passes the error on.
    PyObject* parts = PyList_New(0);
    bool ok = parts != nullptr;
    for (std::size_t i = 0; ok && i < N; ++i) {
        PyObject* prefix = PyUnicode_FromString(fields[i].prefix);
        PyObject* value = PyObject_GetAttrString(self, fields[i].property);
        PyObject* text = nullptr;
        if (value != nullptr) {
            // Goes through the value's own __format__ or __str__, so a property redefined to
            // return something other than a float is written in that object's way. The Integer and
            // Shortest styles both come down to str() here.
            if (fields[i].style == Style::Fixed5) {
                PyObject* spec = PyUnicode_FromString(".5f");
                text = spec != nullptr ? PyObject_Format(value, spec) : nullptr;
                Py_XDECREF(spec);
            } else {
                text = PyObject_Str(value);
            }
        }
        ok = prefix != nullptr && text != nullptr && PyList_Append(parts, prefix) == 0 &&
             PyList_Append(parts, text) == 0;
        // PyList_Append takes its own reference, so the local ones are released on success and
        // failure alike; the X form accepts those still null.
        Py_XDECREF(prefix);
        Py_XDECREF(value);
        Py_XDECREF(text);
    }
    PyObject* result = nullptr;
    if (ok) {
        PyObject* empty = PyUnicode_FromString("");
        result = empty != nullptr ? PyUnicode_Join(empty, parts) : nullptr;
        Py_XDECREF(empty);
    }
    Py_XDECREF(parts);
    return result;
}

template <std::size_t N>
PyObject* text_of(PyObject* self, PyTypeObject* exact_type, const TextField (&fields)[N],
                  const double (&values)[N]) {
    // An exact type match, which a subclass fails. A subclass may redefine a property, and its
    // text must show the redefined value rather than the C field. The template ties the number of
    // fields to the number of values, so a missing value does not compile.
    if (Py_IS_TYPE(self, exact_type)) {
        return text_from_fields(fields, values);
    }
    return text_from_properties(self, fields);
}

// ---- constructors ------------------------------------------------------------------------

// Parses two arguments (by position or name) and converts both to double, in order, before
// the caller stores anything.
bool parse_two_doubles(PyObject* args, PyObject* kwds, const char* format, const char* name1,
                       const char* name2, double& out1, double& out2) {
    // The argument names double as the keywords callers may use. Both arguments are required by
    // the "OO" format, and the text after its colon is the name the interpreter puts into its
    // error messages.
    const char* keywords[] = {name1, name2, nullptr};
    PyObject* arg1 = nullptr;
    PyObject* arg2 = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, format, const_cast<char**>(keywords), &arg1,
                                     &arg2)) {
        return false;
    }
    // A failed first conversion skips the second, so the error reported is the first argument's.
    // The two objects are borrowed from args and kwds and need no release.
    return to_double(arg1, out1) && to_double(arg2, out2);
}

// The bounds may come in either order. Since both are converted before set_range() writes, a later
// __init__ call that fails leaves the earlier bounds as they were.
int value_range_init(PyObject* self, PyObject* args, PyObject* kwds) {
    double value1 = 0.0;
    double value2 = 0.0;
    if (!parse_two_doubles(args, kwds, "OO:ValueRange", "value1", "value2", value1, value2)) {
        return -1;
    }
    set_range(cast<ValueRangeObject>(self), value1, value2);
    return 0;
}

// Shared by the two point types, which differ here in the name shown in errors and in the keyword
// of the first argument. That argument goes to x in both cases, also when it is called
// retention_time.
int point_init(PyObject* self, PyObject* args, PyObject* kwds, const char* format,
               const char* first_name) {
    double first = 0.0;
    double intensity = 0.0;
    if (!parse_two_doubles(args, kwds, format, first_name, "intensity", first, intensity)) {
        return -1;
    }
    cast<PointObject>(self)->x = first;
    cast<PointObject>(self)->intensity = intensity;
    return 0;
}

int spectrum_point_init(PyObject* self, PyObject* args, PyObject* kwds) {
    return point_init(self, args, kwds, "OO:SpectrumPoint", "x");
}

int chromatogram_point_init(PyObject* self, PyObject* args, PyObject* kwds) {
    return point_init(self, args, kwds, "OO:ChromatogramPoint", "retention_time");
}

int spectrum_based_point_init(PyObject* self, PyObject* args, PyObject* kwds) {
    const char* keywords[] = {"spectrum_index", "retention_time", "intensity", "base_x", nullptr};
    // Filled with borrowed references, so the early returns below have nothing to release.
    PyObject* objects[4] = {};
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOO:SpectrumBasedChromatogramPoint",
                                     const_cast<char**>(keywords), &objects[0], &objects[1],
                                     &objects[2], &objects[3])) {
        return -1;
    }
    std::int32_t spectrum_index = 0;
    double values[3] = {};
    // Converts from left to right and stops at the first failure. The object is written after all
    // four conversions have succeeded, so it cannot end up with some new and some old values.
    if (!to_int32(objects[0], spectrum_index) || !to_double(objects[1], values[0]) ||
        !to_double(objects[2], values[1]) || !to_double(objects[3], values[2])) {
        return -1;
    }
    auto* point = cast<SpectrumBasedPointObject>(self);
    point->spectrum_index = spectrum_index;
    point->retention_time = values[0];
    point->intensity = values[1];
    point->base_x = values[2];
    return 0;
}

// ---- ValueRange --------------------------------------------------------------------------

constexpr TextField kValueRangeText[] = {
    {"", "min", Style::Fixed5},
    {" to ", "max", Style::Fixed5},
};

// Serves both str() and repr(). Five decimals may hide a difference: bounds of 1.000001 and
// 1.000002 both print as 1.00000, so equal text does not mean equal ranges.
PyObject* value_range_text(PyObject* self) {
    auto* range = cast<ValueRangeObject>(self);
    return text_of(self, &value_range_type, kValueRangeText, {range->min, range->max});
}

// Builds a new float on each read, since the object stores a C double. Compare the results by
// value, not with `is`.
PyObject* value_range_min(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<ValueRangeObject>(self)->min);
}

PyObject* value_range_max(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<ValueRangeObject>(self)->max);
}

// contains_value(value): inclusive at both ends, no tolerance; a NaN anywhere gives False.
PyObject* value_range_contains_value(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
    // In this calling convention nargs counts the positional arguments and kwnames, null when
    // there are none, names the rest. contains_value(value=3) arrives as nargs 0 with one name,
    // giving 1; contains_value(1, value=2) gives 2 and is refused.
    Py_ssize_t given = nargs + (kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0);
    if (given != 1) {
        PyErr_Format(PyExc_TypeError, "contains_value() takes exactly one argument (%zd given)",
                     given);
        return nullptr;
    }
    // The one argument came by name, so the name must be checked by hand; the interpreter does not
    // do it for a function of this kind.
    if (nargs == 0) {
        PyObject* keyword = PyTuple_GET_ITEM(kwnames, 0);
        if (PyUnicode_CompareWithASCIIString(keyword, "value") != 0) {
            PyErr_Format(PyExc_TypeError,
                         "contains_value() got an unexpected keyword argument '%S'", keyword);
            return nullptr;
        }
    }
    double value = 0.0;
    // Keyword values follow the positional ones in args, so with exactly one argument given,
    // args[0] is the value whichever way it was passed.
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
    // Calls object's hash directly rather than hashing self the usual way, which for a ValueRange
    // would lead back into value_range_hash() and recurse without end.
    if (std::isnan(value)) {
        return PyBaseObject_Type.tp_hash(self);
    }
    // Hashing a temporary float keeps the result equal to hash() of the value Python code reads
    // from min or max. A -1 from PyObject_Hash means an error, as a successful hash is never -1;
    // hash(-1.0), for one, is -2.
    PyObject* number = PyFloat_FromDouble(value);
    if (number == nullptr) {
        return -1;
    }
    Py_hash_t h = PyObject_Hash(number);
    Py_DECREF(number);
    return h;
}

// Folds min first, then max; the order matters because the first hash is multiplied once more. For
// the range 1 to 2 the hashes are 1 and 2, giving 31 * (31 + 1) + 2 = 994. A false return stands
// for a failed hash or fold step.
bool fold_value_range(PyObject* self, vesk::bindings::HashFold& fold) {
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
    vesk::bindings::HashFold fold;
    return fold_value_range(self, fold) ? fold.value() : nullptr;
}

// The hash slot has to return a Py_hash_t, so it takes the folded value through hash(), where
// __hash__() takes it through value(). Both share fold_value_range(), which keeps them built from
// the same bounds in the same order.
Py_hash_t value_range_hash(PyObject* self) {
    vesk::bindings::HashFold fold;
    return fold_value_range(self, fold) ? fold.hash() : -1;
}

// Equality is by value and answers False, never NotImplemented, for any object that is not a
// ValueRange (subclasses count); `!=` is its negation. No ordering.
PyObject* value_range_richcompare(PyObject* self, PyObject* other, int op) {
    // NotImplemented lets the other operand try; when it has no answer either, the interpreter
    // raises TypeError for <, <=, > and >=.
    if (op != Py_EQ && op != Py_NE) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    bool equal = false;
    if (PyObject_TypeCheck(other, &value_range_type)) {
        auto* a = cast<ValueRangeObject>(self);
        auto* b = cast<ValueRangeObject>(other);
        // A NaN bound differs from itself, so a range holding one is not equal even to itself. 0.0
        // and -0.0 compare equal, and their float hashes are equal too, so equal ranges keep equal
        // hashes.
        equal = !(a->min != b->min) && !(a->max != b->max);
    }
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

// Copying and pickling call the constructor again. (max, min) in that order gives back the very
// bounds stored, signed zeros and NaN included, since the strict comparison fails for them.
PyObject* value_range_reduce(PyObject* self, PyObject*) {
    // A stored range of 1 to 5 is rebuilt by the call (5, 1): 5 < 1 fails, so the second value
    // becomes min again. Py_TYPE(self) keeps the class of a subclass instance, whose constructor
    // must therefore accept these two arguments.
    auto* range = cast<ValueRangeObject>(self);
    return Py_BuildValue("O(dd)", Py_TYPE(self), range->max, range->min);
}

// The flags must agree with each function's real signature, because the casts hide it from the
// compiler. contains_value takes an argument array, a count and keyword names, which is what
// METH_FASTCALL | METH_KEYWORDS promises.
PyMethodDef value_range_methods[] = {
    {"contains_value",
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(value_range_contains_value)),
     METH_FASTCALL | METH_KEYWORDS,
     "contains_value($self, value)\n--\n\nTrue when min <= value <= max (inclusive; False with "
     "NaN)."},
    // Coexists with the hash slot: hash() uses the slot, while __hash__() itself returns the
    // unreduced integer.
    {"__hash__", value_range_hash_method, METH_NOARGS | METH_COEXIST,
     "__hash__($self, /)\n--\n\nThe integer 31 * (31 + hash(min)) + hash(max)."},
    {"__reduce__", value_range_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The null in the setter place makes the properties read-only: assigning to min or max raises
// AttributeError. The entry of nulls ends the table.
PyGetSetDef value_range_getset[] = {
    {"min", value_range_min, nullptr, "The lower bound.", nullptr},
    {"max", value_range_max, nullptr, "The upper bound.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// These are the names Python's private-name mangling gives to __min and __max inside a class
// called ValueRange. They read the C fields directly, so unlike the properties they are not
// affected by a subclass that redefines min or max.
PyMemberDef value_range_members[] = {
    {"_ValueRange__min", kMemberDouble, offsetof(ValueRangeObject, min), kMemberReadOnly, nullptr},
    {"_ValueRange__max", kMemberDouble, offsetof(ValueRangeObject, max), kMemberReadOnly, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// ---- SpectrumPoint and ChromatogramPoint -------------------------------------------------

constexpr TextField kSpectrumPointText[] = {
    {"", "x", Style::Shortest},
    {", ", "intensity", Style::Shortest},
};

// The property is retention_time although the value comes from the C field x; naming x here would
// fail for instances of subclasses, since this type has no such attribute.
constexpr TextField kChromatogramPointText[] = {
    {"", "retention_time", Style::Shortest},
    {", ", "intensity", Style::Shortest},
};

// Used for both str() and repr(). The values are listed in the order of kSpectrumPointText.
PyObject* spectrum_point_text(PyObject* self) {
    auto* point = cast<PointObject>(self);
    return text_of(self, &spectrum_point_type, kSpectrumPointText, {point->x, point->intensity});
}

PyObject* chromatogram_point_text(PyObject* self) {
    auto* point = cast<PointObject>(self);
    return text_of(self, &chromatogram_point_type, kChromatogramPointText,
                   {point->x, point->intensity});
}

// Backs x on SpectrumPoint and retention_time on ChromatogramPoint, which works because both use
// the PointObject layout.
PyObject* point_x(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<PointObject>(self)->x);
}

PyObject* point_intensity(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<PointObject>(self)->intensity);
}

// The points hold no dictionary, so copying and pickling go through the constructor.
PyObject* point_reduce(PyObject* self, PyObject*) {
    // The values go back by position, so this order must stay that of the constructor: first
    // coordinate, then intensity. The class comes from the object, so a subclass is called with
    // the same two values.
    auto* point = cast<PointObject>(self);
    return Py_BuildValue("O(dd)", Py_TYPE(self), point->x, point->intensity);
}

// Both point types use this table. PyType_Ready() makes separate descriptors for each type, and
// __reduce__ reads the class from the object, so sharing it does not mix the two up.
PyMethodDef point_methods[] = {
    {"__reduce__", point_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef spectrum_point_getset[] = {
    {"x", point_x, nullptr, "m/z, or the wavelength of a DAD spectrum.", nullptr},
    {"intensity", point_intensity, nullptr, "The intensity.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMemberDef spectrum_point_members[] = {
    {"_SpectrumPoint__x", kMemberDouble, offsetof(PointObject, x), kMemberReadOnly, nullptr},
    {"_SpectrumPoint__intensity", kMemberDouble, offsetof(PointObject, intensity), kMemberReadOnly,
     nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// Gives the field x its chromatogram name; the getter functions are those of the spectrum point.
PyGetSetDef chromatogram_point_getset[] = {
    {"retention_time", point_x, nullptr, "The retention time.", nullptr},
    {"intensity", point_intensity, nullptr, "The intensity.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMemberDef chromatogram_point_members[] = {
    {"_ChromatogramPoint__retention_time", kMemberDouble, offsetof(PointObject, x), kMemberReadOnly,
     nullptr},
    {"_ChromatogramPoint__intensity", kMemberDouble, offsetof(PointObject, intensity),
     kMemberReadOnly, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// ---- SpectrumBasedChromatogramPoint ------------------------------------------------------

constexpr TextField kSpectrumBasedPointText[] = {
    {"[", "spectrum_index", Style::Integer},
    {"] ", "retention_time", Style::Shortest},
    {", ", "intensity", Style::Shortest},
    {", [Base X] ", "base_x_value", Style::Shortest},
};

// A point with index 12, time 3.5, intensity 1000 and base x 445.12 reads "[12] 3.5, 1000.0, [Base
// X] 445.12". The index becomes a double to fit the value array, and the Integer style turns it
// back.
PyObject* spectrum_based_point_text(PyObject* self) {
    auto* point = cast<SpectrumBasedPointObject>(self);
    return text_of(self, &spectrum_based_point_type, kSpectrumBasedPointText,
                   {static_cast<double>(point->spectrum_index), point->retention_time,
                    point->intensity, point->base_x});
}

PyObject* spectrum_based_point_index(PyObject* self, void*) {
    return PyLong_FromLong(cast<SpectrumBasedPointObject>(self)->spectrum_index);
}

PyObject* spectrum_based_point_retention_time(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<SpectrumBasedPointObject>(self)->retention_time);
}

PyObject* spectrum_based_point_intensity(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<SpectrumBasedPointObject>(self)->intensity);
}

PyObject* spectrum_based_point_base_x(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<SpectrumBasedPointObject>(self)->base_x);
}

// The format letters must follow the field types: i for the 32-bit index, d for each double. A
// wrong letter would not be caught by the compiler and would read the variable arguments wrongly.
PyObject* spectrum_based_point_reduce(PyObject* self, PyObject*) {
    auto* point = cast<SpectrumBasedPointObject>(self);
    return Py_BuildValue("O(iddd)", Py_TYPE(self), point->spectrum_index, point->retention_time,
                         point->intensity, point->base_x);
}

PyMethodDef spectrum_based_point_methods[] = {
    {"__reduce__", spectrum_based_point_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The last property is called base_x_value, while the constructor's keyword is base_x; the text
// form for subclasses looks up the property name.
PyGetSetDef spectrum_based_point_getset[] = {
    {"spectrum_index", spectrum_based_point_index, nullptr, "Index of the spectrum.", nullptr},
    {"retention_time", spectrum_based_point_retention_time, nullptr,
     "Retention time of the spectrum.", nullptr},
    {"intensity", spectrum_based_point_intensity, nullptr, "The intensity.", nullptr},
    {"base_x_value", spectrum_based_point_base_x, nullptr,
     "The x value (m/z or wavelength) reported with the point.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Each type code must match its C field, since the interpreter reads memory at the offset by that
// code alone: kMemberInt for the 32-bit index, kMemberDouble for the others.
PyMemberDef spectrum_based_point_members[] = {
    {"_SpectrumBasedChromatogramPoint__spectrum_index", kMemberInt,
     offsetof(SpectrumBasedPointObject, spectrum_index), kMemberReadOnly, nullptr},
    {"_SpectrumBasedChromatogramPoint__retention_time", kMemberDouble,
     offsetof(SpectrumBasedPointObject, retention_time), kMemberReadOnly, nullptr},
    {"_SpectrumBasedChromatogramPoint__intensity", kMemberDouble,
     offsetof(SpectrumBasedPointObject, intensity), kMemberReadOnly, nullptr},
    {"_SpectrumBasedChromatogramPoint__base_x", kMemberDouble,
     offsetof(SpectrumBasedPointObject, base_x), kMemberReadOnly, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// ---- the types ---------------------------------------------------------------------------

// Subclassable: equality lets instances of subclasses count.
constexpr unsigned long kTypeFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;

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
        "An inclusive range of two doubles, normalised so that min <= max.",
    .tp_richcompare = value_range_richcompare,
    .tp_methods = value_range_methods,
    .tp_members = value_range_members,
    .tp_getset = value_range_getset,
    .tp_init = value_range_init,
    .tp_new = PyType_GenericNew,
};

// With no tp_hash and no tp_richcompare, the type inherits both from object: two points with the
// same x and intensity are unequal and hash apart, unlike two equal ValueRange objects.
PyTypeObject spectrum_point_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.SpectrumPoint",
    .tp_basicsize = sizeof(PointObject),
    .tp_repr = spectrum_point_text,
    .tp_str = spectrum_point_text,
    .tp_flags = kTypeFlags,
    .tp_doc = "SpectrumPoint(x, intensity)\n--\n\nOne point of a mass or DAD spectrum.",
    .tp_methods = point_methods,
    .tp_members = spectrum_point_members,
    .tp_getset = spectrum_point_getset,
    .tp_init = spectrum_point_init,
    .tp_new = PyType_GenericNew,
};

// A type of its own rather than a subclass of SpectrumPoint, so isinstance() tells the two apart
// even though their memory layout is the same.
PyTypeObject chromatogram_point_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.ChromatogramPoint",
    .tp_basicsize = sizeof(PointObject),
    .tp_repr = chromatogram_point_text,
    .tp_str = chromatogram_point_text,
    .tp_flags = kTypeFlags,
    .tp_doc =
        "ChromatogramPoint(retention_time, intensity)\n--\n\n"
        "One point of a stored chromatogram.",
    .tp_methods = point_methods,
    .tp_members = chromatogram_point_members,
    .tp_getset = chromatogram_point_getset,
    .tp_init = chromatogram_point_init,
    .tp_new = PyType_GenericNew,
};

// The size comes from its own, larger struct, so objects of this type must not be passed to the
// getters that read a PointObject.
PyTypeObject spectrum_based_point_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.SpectrumBasedChromatogramPoint",
    .tp_basicsize = sizeof(SpectrumBasedPointObject),
    .tp_repr = spectrum_based_point_text,
    .tp_str = spectrum_based_point_text,
    .tp_flags = kTypeFlags,
    .tp_doc =
        "SpectrumBasedChromatogramPoint(spectrum_index, retention_time, intensity, "
        "base_x)\n--\n\nOne chromatogram point computed from one spectrum.",
    .tp_methods = spectrum_based_point_methods,
    .tp_members = spectrum_based_point_members,
    .tp_getset = spectrum_based_point_getset,
    .tp_init = spectrum_based_point_init,
    .tp_new = PyType_GenericNew,
};

#pragma GCC diagnostic pop

// ---- the C API ---------------------------------------------------------------------------

PyObject* new_value_range(double value1, double value2) {
    // Skips tp_new and tp_init, so nothing is parsed or converted. Going through set_range() keeps
    // the bounds ordered as the constructor does. A failed allocation returns null with
    // MemoryError set.
    auto* range = alloc_object<ValueRangeObject>(&value_range_type);
    if (range != nullptr) {
        set_range(range, value1, value2);
    }
    return reinterpret_cast<PyObject*>(range);
}

// The type passed in must be one whose instances are laid out as PointObject, as the two point
// types are; the allocation uses that struct's size.
PyObject* new_point(PyTypeObject* type, double x, double intensity) {
    auto* point = alloc_object<PointObject>(type);
    if (point != nullptr) {
        point->x = x;
        point->intensity = intensity;
    }
    return reinterpret_cast<PyObject*>(point);
}

PyObject* new_spectrum_point(double x, double intensity) {
    return new_point(&spectrum_point_type, x, intensity);
}

PyObject* new_chromatogram_point(double retention_time, double intensity) {
    return new_point(&chromatogram_point_type, retention_time, intensity);
}

// Takes its arguments in the order of the Python constructor. All four fields are written because
// the memory from alloc_object() starts out uninitialised.
PyObject* new_spectrum_based_point(std::int32_t spectrum_index, double retention_time,
                                   double intensity, double base_x) {
    auto* point = alloc_object<SpectrumBasedPointObject>(&spectrum_based_point_type);
    if (point != nullptr) {
        point->spectrum_index = spectrum_index;
        point->retention_time = retention_time;
        point->intensity = intensity;
        point->base_x = base_x;
    }
    return reinterpret_cast<PyObject*>(point);
}

// A list of n new objects made by `make(source[i])`, filled in place. On failure the partly
// filled list is released (its empty slots are allowed) and nullptr returned.
template <typename Source, typename Make>
PyObject* build_list(const Source* source, Py_ssize_t n, Make make) {
    // A null source is accepted together with n = 0, as an empty C++ container may hand out a null
    // pointer; the result is then an empty list.
    if (n < 0 || (n > 0 && source == nullptr)) {
        PyErr_SetString(PyExc_SystemError, "point list builder: bad argument");
        return nullptr;
    }
    // The list starts with n empty slots and must not reach Python code before each is filled. Its
    // final size is known, so it does not grow while being filled.
    PyObject* list = PyList_New(n);
    if (list == nullptr) {
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = make(source[i]);
        if (item == nullptr) {
            // Releasing the list also releases the items already placed in it, so they need no
            // cleanup of their own.
            Py_DECREF(list);
            return nullptr;
        }
        // Hands over the reference to the item, so there is no Py_DECREF after it. Skipping the
        // release of an old item is right here because the slot is still empty.
        PyList_SET_ITEM(list, i, item);
    }
    return list;
}

PyObject* spectrum_point_list(const vesk::Point* points, Py_ssize_t n) {
    return build_list(points, n, [](const vesk::Point& p) {
        return new_point(&spectrum_point_type, p.x, p.intensity);
    });
}

PyObject* chromatogram_point_list(const vesk::Point* points, Py_ssize_t n) {
    return build_list(points, n, [](const vesk::Point& p) {
        return new_point(&chromatogram_point_type, p.x, p.intensity);
    });
}

// Here each source element carries the whole point; fill_spectrum_based_points() is the form for
// data split over two arrays.
PyObject* spectrum_based_point_list(const vesk::SpectrumBasedPoint* points, Py_ssize_t n) {
    return build_list(points, n, [](const vesk::SpectrumBasedPoint& p) {
        return new_spectrum_based_point(p.spectrum_index, p.retention_time, p.intensity, p.base_x);
    });
}

// Fills n slots of an existing list from position at on, pairing two arrays by index: spectra[i]
// supplies the spectrum index and retention time, values[i] the intensity and, as its x, the base
// x. The slots must still be empty, because PyList_SET_ITEM does not release what it overwrites.
// Several calls can thus fill one list piece by piece.
int fill_spectrum_based_points(PyObject* list, Py_ssize_t at,
                               const vesk::SpectrumBasedPoint* spectra, const vesk::Point* values,
                               Py_ssize_t n) {
    // Comparing at with size - n avoids the sum at + n, which could overflow. In a list of 10 with
    // n = 4, at = 6 is accepted and fills slots 6 to 9, while at = 7 is refused. The list check
    // comes first because PyList_GET_SIZE does not check its argument.
    if (!PyList_Check(list) || n < 0 || at < 0 || at > PyList_GET_SIZE(list) - n ||
        (n > 0 && (spectra == nullptr || values == nullptr))) {
        PyErr_SetString(PyExc_SystemError, "point list builder: bad argument");
        return -1;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = new_spectrum_based_point(
            spectra[i].spectrum_index, spectra[i].retention_time, values[i].intensity, values[i].x);
        if (item == nullptr) {
            // The list belongs to the caller, so it is not released here. Items placed so far stay
            // in it, and the remaining slots stay empty.
            return -1;
        }
        PyList_SET_ITEM(list, at + i, item);
    }
    return 0;
}

// The entries are matched to CommonApi by position. Some neighbours have the same signature, such
// as new_spectrum_point and new_chromatogram_point, so swapping them would compile and give
// callers the wrong type. The table has static lifetime, so pointers to it stay valid.
const vesk::bindings::CommonApi common_api_table = {
    vesk::bindings::kCommonApiVersion,
    &value_range_type,
    &spectrum_point_type,
    &chromatogram_point_type,
    &spectrum_based_point_type,
    new_value_range,
    new_spectrum_point,
    new_chromatogram_point,
    new_spectrum_based_point,
    spectrum_point_list,
    chromatogram_point_list,
    spectrum_based_point_list,
    fill_spectrum_based_points,
};

// ---- the module --------------------------------------------------------------------------

PyModuleDef common_module = {
    PyModuleDef_HEAD_INIT,
    vesk::bindings::kPublicEnumModule,
    "The public value types and enumerations of vesk_data_access.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

bool add_type(PyObject* module, const char* name, PyTypeObject* type) {
    // PyType_Ready() must come before any use of the type: it fills the empty slots from object
    // and builds the attribute dictionary from the tables. Py_NewRef() makes a reference for the
    // module, apart from the one the static type starts with.
    return PyType_Ready(type) == 0 && add_to_module(module, name, Py_NewRef(type));
}

}  // namespace

// Builds the module in order: enumerations, value types, then the capsule. The && chain stops at
// the first failure, so later steps do not run with an exception already set.
PyMODINIT_FUNC PyInit_common() {
    PyObject* module = PyModule_Create(&common_module);
    if (module == nullptr) {
        return nullptr;
    }
    bool ok = vesk::bindings::add_enum_classes(module, true, vesk::format::kPublicEnums);
    // The capsule goes in last, when the four types are ready, because its functions create
    // instances without checking that. Its name must match the one asked for when the pointer is
    // taken out, and it needs no destructor since the table is static.
    ok = ok && add_type(module, "ValueRange", &value_range_type) &&
         add_type(module, "SpectrumPoint", &spectrum_point_type) &&
         add_type(module, "SpectrumBasedChromatogramPoint", &spectrum_based_point_type) &&
         add_type(module, "ChromatogramPoint", &chromatogram_point_type) &&
         add_to_module(module, "_C_API",
                       PyCapsule_New(const_cast<vesk::bindings::CommonApi*>(&common_api_table),
                                     vesk::bindings::kCommonCapsuleName, nullptr));
    // Dropping the module releases what was added to it so far; the null return makes the import
    // fail with the exception already set.
    if (!ok) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
