// What the value types of vesk_data_access.common share: the layouts of their C objects, the
// allocation of the objects the library makes, the text forms, the parsing of two numbers, and
// what each type's file (value_range.cpp, points.cpp, spectrum_based_chromatogram_point.cpp) hands
// to module.cpp: its type objects and the C API's functions that make its objects.
#pragma once

#include <Python.h>
#include <structmember.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string>

#include "bindings/convert.hpp"
#include "format/points.hpp"

namespace vesk::bindings::value_types {

#if PY_VERSION_HEX >= 0x030C0000
constexpr int kMemberDouble = Py_T_DOUBLE;
constexpr int kMemberInt = Py_T_INT;
constexpr int kMemberReadOnly = Py_READONLY;
#else
constexpr int kMemberDouble = T_DOUBLE;
constexpr int kMemberInt = T_INT;
constexpr int kMemberReadOnly = READONLY;
#endif

struct ValueRangeObject {
    PyObject_HEAD double min;
    double max;
};

// SpectrumPoint (x, intensity) and ChromatogramPoint (retention time in `x`, intensity).
struct PointObject {
    PyObject_HEAD double x;
    double intensity;
};

struct SpectrumBasedChromatogramPointObject {
    PyObject_HEAD std::int32_t spectrum_index;
    double retention_time;
    double intensity;
    double base_x;
};

template <typename T>
T* cast(PyObject* obj) {
    return reinterpret_cast<T*>(obj);
}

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
    void* memory = PyObject_Malloc(sizeof(T));
    if (memory == nullptr) {
        PyErr_NoMemory();
        return nullptr;
    }
    return cast<T>(PyObject_Init(static_cast<PyObject*>(memory), type));
}

// Subclassable: equality lets instances of subclasses count.
inline constexpr unsigned long kTypeFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE;

// ---- help texts of the special methods ---------------------------------------------------

// A special method's own help text, in the interpreter's form: "__repr__($self, /)\n--\n\n"
// and the description. PyType_Ready gives every slot a descriptor with the interpreter's
// generic text ("Return repr(self)."); once the type is ready, describe_slots (module.cpp)
// makes each named descriptor again from the same entry with this text, which the object keeps
// for its descriptor's life, the whole process.
class SlotText {
  public:
    constexpr SlotText(const char* name, const char* doc) : name_(name), doc_(doc) {}

    [[nodiscard]] const char* name() const { return name_; }
    [[nodiscard]] const char* doc() const { return doc_; }
    // The interpreter's entry of a slot (wrapped function, wrapper, name) with this text.
    wrapperbase& slot_entry() { return slot_; }
    // The method that __new__ is: the interpreter's one, with this text.
    PyMethodDef& method_entry() { return method_; }

  private:
    const char* name_;
    const char* doc_;
    wrapperbase slot_{};
    PyMethodDef method_{};
};

// The texts of each type, defined beside it.
extern std::span<SlotText> value_range_slot_texts;
extern std::span<SlotText> spectrum_point_slot_texts;
extern std::span<SlotText> chromatogram_point_slot_texts;
extern std::span<SlotText> spectrum_based_point_slot_texts;

// ---- text forms --------------------------------------------------------------------------

enum class Style { Shortest, Fixed5, Integer };

struct TextField {
    const char* prefix;
    const char* property;
    Style style;
};

inline bool append_double(std::string& out, double value, char code, int precision, int flags) {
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
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        out += fields[i].prefix;
        bool ok = true;
        switch (fields[i].style) {
            case Style::Shortest:
                ok = append_double(out, values[i], 'r', 0, Py_DTSF_ADD_DOT_0);
                break;
            case Style::Fixed5:
                ok = append_double(out, values[i], 'f', 5, 0);
                break;
            case Style::Integer:
                out += std::to_string(static_cast<long long>(values[i]));
                break;
        }
        if (!ok) {
            return nullptr;
        }
    }
    return PyUnicode_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
} catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
}

// The text of an instance of a subclass: each part is read through its public property, which
// the subclass may have redefined.
template <std::size_t N>
PyObject* text_from_properties(PyObject* self, const TextField (&fields)[N]) {
    PyObject* parts = PyList_New(0);
    bool ok = parts != nullptr;
    for (std::size_t i = 0; ok && i < N; ++i) {
        PyObject* prefix = PyUnicode_FromString(fields[i].prefix);
        PyObject* value = PyObject_GetAttrString(self, fields[i].property);
        PyObject* text = nullptr;
        if (value != nullptr) {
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
    if (Py_IS_TYPE(self, exact_type)) {
        return text_from_fields(fields, values);
    }
    return text_from_properties(self, fields);
}

// ---- constructors ------------------------------------------------------------------------

// Parses two arguments (by position or name) and converts both to double, in order, before
// the caller stores anything.
inline bool parse_two_doubles(PyObject* args, PyObject* kwds, const char* format, const char* name1,
                              const char* name2, double& out1, double& out2) {
    const char* keywords[] = {name1, name2, nullptr};
    PyObject* arg1 = nullptr;
    PyObject* arg2 = nullptr;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, format, const_cast<char**>(keywords), &arg1,
                                     &arg2)) {
        return false;
    }
    return to_double(arg1, out1) && to_double(arg2, out2);
}

// ---- the C API ---------------------------------------------------------------------------

// A list of n new objects made by `make(source[i])`, filled in place. On failure the partly
// filled list is released (its empty slots are allowed) and nullptr returned.
template <typename Source, typename Make>
PyObject* build_list(const Source* source, Py_ssize_t n, Make make) {
    if (n < 0 || (n > 0 && source == nullptr)) {
        PyErr_SetString(PyExc_SystemError, "point list builder: bad argument");
        return nullptr;
    }
    PyObject* list = PyList_New(n);
    if (list == nullptr) {
        return nullptr;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = make(source[i]);
        if (item == nullptr) {
            Py_DECREF(list);
            return nullptr;
        }
        PyList_SET_ITEM(list, i, item);
    }
    return list;
}

// The C API's makers of single objects and whole lists, each defined with its type.
PyObject* new_value_range(double value1, double value2);
PyObject* new_spectrum_point(double x, double intensity);
PyObject* new_chromatogram_point(double retention_time, double intensity);
PyObject* new_spectrum_based_point(std::int32_t spectrum_index, double retention_time,
                                   double intensity, double base_x);
PyObject* spectrum_point_list(const Point* points, Py_ssize_t n);
PyObject* chromatogram_point_list(const Point* points, Py_ssize_t n);
PyObject* spectrum_based_point_list(const SpectrumBasedChromatogramPoint* points, Py_ssize_t n);
int fill_spectrum_based_points(PyObject* list, Py_ssize_t at,
                               const SpectrumBasedChromatogramPoint* spectra, const Point* values,
                               Py_ssize_t n);

}  // namespace vesk::bindings::value_types
