// SpectrumBasedChromatogramPoint: one chromatogram point computed from one spectrum (its index,
// retention time, the chromatogram's value and an x reported with it).
#include <Python.h>
#include <structmember.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "bindings/convert.hpp"
#include "format/points.hpp"
#include "vesk_data_access/common/value_types.hpp"

namespace vesk::bindings::value_types {
namespace {

// Works in three stages: collect four objects, convert them into locals, then store. The object is
// touched only in the last stage, so a failure in either of the first two leaves it unchanged,
// also when __init__ is called again on an existing point.
int spectrum_based_point_init(PyObject* self, PyObject* args, PyObject* kwds) {
    // The order must match objects[] below, and the null ends the list. The last keyword is
    // base_x, while the attribute that reads the value back is base_x_value.
    const char* keywords[] = {"spectrum_index", "retention_time", "intensity", "base_x", nullptr};
    PyObject* objects[4] = {};
    // "O" yields borrowed references, so no path out of this function releases them. The text
    // after the colon is the function name used in error messages.
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "OOOO:SpectrumBasedChromatogramPoint",
                                     const_cast<char**>(keywords), &objects[0], &objects[1],
                                     &objects[2], &objects[3])) {
        return -1;
    }
    std::int32_t spectrum_index = 0;
    double values[3] = {};
    // Conversion runs left to right and stops at the first failure, so with several bad arguments
    // the leftmost one decides the exception. values[] holds retention time, intensity and base x,
    // in that order.
    if (!to_int32(objects[0], spectrum_index) || !to_double(objects[1], values[0]) ||
        !to_double(objects[2], values[1]) || !to_double(objects[3], values[2])) {
        return -1;
    }
    auto* point = cast<SpectrumBasedChromatogramPointObject>(self);
    point->spectrum_index = spectrum_index;
    point->retention_time = values[0];
    point->intensity = values[1];
    point->base_x = values[2];
    return 0;
}

// With 12, 3.5, 1000.0 and 445.12 the pieces join to "[12] 3.5, 1000.0, [Base X] 445.12". The
// order must match the value list in spectrum_based_point_text, and the names are the Python
// attributes, hence base_x_value.
constexpr TextField kSpectrumBasedPointText[] = {
    {"[", "spectrum_index", Style::Integer},
    {"] ", "retention_time", Style::Shortest},
    {", ", "intensity", Style::Shortest},
    {", [Base X] ", "base_x_value", Style::Shortest},
};

PyObject* spectrum_based_point_text(PyObject* self) {
    auto* point = cast<SpectrumBasedChromatogramPointObject>(self);
    // All values travel as doubles, so the index is converted too. A double represents every
    // 32-bit integer exactly, so even 2147483647 keeps all its digits, and Style::Integer marks it
    // to be written as a whole number.
    return text_of(self, &spectrum_based_point_type, kSpectrumBasedPointText,
                   {static_cast<double>(point->spectrum_index), point->retention_time,
                    point->intensity, point->base_x});
}

// A C long has at least 32 bits, so no index is cut off on the way to a Python int.
PyObject* spectrum_based_point_index(PyObject* self, void*) {
    return PyLong_FromLong(cast<SpectrumBasedChromatogramPointObject>(self)->spectrum_index);
}

PyObject* spectrum_based_point_retention_time(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<SpectrumBasedChromatogramPointObject>(self)->retention_time);
}

PyObject* spectrum_based_point_intensity(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<SpectrumBasedChromatogramPointObject>(self)->intensity);
}

// Exposed to Python as base_x_value, not under the name of the C field.
PyObject* spectrum_based_point_base_x(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<SpectrumBasedChromatogramPointObject>(self)->base_x);
}

PyObject* spectrum_based_point_reduce(PyObject* self, PyObject*) {
    auto* point = cast<SpectrumBasedChromatogramPointObject>(self);
    // The values follow the constructor's positional order, so the difference between the keyword
    // base_x and the attribute base_x_value does not matter when the point is rebuilt. "i" reads a
    // C int and must change with the type of spectrum_index. The class comes from the object, so a
    // subclass instance is rebuilt as its subclass.
    return Py_BuildValue("O(iddd)", Py_TYPE(self), point->spectrum_index, point->retention_time,
                         point->intensity, point->base_x);
}

PyMethodDef spectrum_based_point_methods[] = {
    {"__reduce__", spectrum_based_point_reduce, METH_NOARGS,
     "__reduce__($self, /)\n--\n\nFor copy and pickle: the class and the four values."},
    {nullptr, nullptr, 0, nullptr},
};

// No entry has a setter, so assigning to these attributes raises AttributeError.
PyGetSetDef spectrum_based_point_getset[] = {
    {"spectrum_index", spectrum_based_point_index, nullptr,
     "The index of the spectrum in its analysis (an int).", nullptr},
    {"retention_time", spectrum_based_point_retention_time, nullptr,
     "The spectrum's retention time (minutes).", nullptr},
    {"intensity", spectrum_based_point_intensity, nullptr,
     "The chromatogram's value for the spectrum.", nullptr},
    {"base_x_value", spectrum_based_point_base_x, nullptr,
     "The x that the chromatogram reports with the point: an m/z, or a wavelength (nm).\n\n"
     "TIC and BPC: the spectrum's base-peak m/z (0.0 when the file stores none).\n"
     "XIC: the m/z of the most intense point in the window (0.0 when none lies there).\n"
     "DAD chromatogram: the wavelength of the largest value in the window; DAD max plot:\n"
     "the peak's wavelength (-1.0 for both when no point lies in the window).",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The names that self.__spectrum_index and the like compile to inside a Python class body of this
// name. The last one follows the C field, base_x, and not the public base_x_value. kMemberInt
// reads memory as a C int, so widening spectrum_index would need another member code here.
PyMemberDef spectrum_based_point_members[] = {
    {"_SpectrumBasedChromatogramPoint__spectrum_index", kMemberInt,
     offsetof(SpectrumBasedChromatogramPointObject, spectrum_index), kMemberReadOnly, nullptr},
    {"_SpectrumBasedChromatogramPoint__retention_time", kMemberDouble,
     offsetof(SpectrumBasedChromatogramPointObject, retention_time), kMemberReadOnly, nullptr},
    {"_SpectrumBasedChromatogramPoint__intensity", kMemberDouble,
     offsetof(SpectrumBasedChromatogramPointObject, intensity), kMemberReadOnly, nullptr},
    {"_SpectrumBasedChromatogramPoint__base_x", kMemberDouble,
     offsetof(SpectrumBasedChromatogramPointObject, base_x), kMemberReadOnly, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// Filled in further at import: describe_slot stores the entry for each new descriptor inside these
// elements, and the descriptors go on pointing there. The array must therefore stay writable and
// outlive the type.
SlotText spectrum_based_point_texts[] = {
    {"__new__",
     "__new__($type, *args, **kwargs)\n--\n\n"
     "A new SpectrumBasedChromatogramPoint of class type, its values 0 until __init__ sets\n"
     "them."},
    {"__init__",
     "__init__($self, /, spectrum_index, retention_time, intensity, base_x)\n--\n\n"
     "Sets the four values; see help(SpectrumBasedChromatogramPoint)."},
    {"__repr__",
     "__repr__($self, /)\n--\n\n"
     "The text form: \"[\", spectrum_index, \"] \", retention_time, \", \", intensity,\n"
     "\", [Base X] \" and base_x_value, as str() writes them: \"[12] 3.5, 1000.0, [Base X]\n"
     "445.12\"."},
    {"__str__",
     "__str__($self, /)\n--\n\n"
     "The text form: \"[\", spectrum_index, \"] \", retention_time, \", \", intensity,\n"
     "\", [Base X] \" and base_x_value, as str() writes them: \"[12] 3.5, 1000.0, [Base X]\n"
     "445.12\"."},
};

}  // namespace

std::span<SlotText> spectrum_based_point_slot_texts{spectrum_based_point_texts};

// The slots not named below stay empty (PyType_Ready fills them from object).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

PyTypeObject spectrum_based_point_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.SpectrumBasedChromatogramPoint",
    .tp_basicsize = sizeof(SpectrumBasedChromatogramPointObject),
    .tp_repr = spectrum_based_point_text,
    .tp_str = spectrum_based_point_text,
    .tp_flags = kTypeFlags,
    .tp_doc =
        "SpectrumBasedChromatogramPoint(spectrum_index, retention_time, intensity, "
        "base_x)\n--\n\n"
        "One chromatogram point computed from one spectrum.\n\n"
        "The spectrum's index and retention time (minutes), the chromatogram's value for it,\n"
        "and an x that the chromatogram reports with it (base_x_value: see there). Read-only;\n"
        "points compare by identity. The text form is \"[12] 3.5, 1000.0, [Base X] 445.12\".\n\n"
        "Args:\n"
        "    spectrum_index: an int of 32 bits, or an object with __int__ or __index__: a float\n"
        "        or a Decimal is truncated toward zero; a str is refused.\n"
        "    retention_time: a float, an int, or an object with __float__ or __index__ (such\n"
        "        as a numpy number or a Decimal); a str is refused.\n"
        "    intensity: likewise.\n"
        "    base_x: likewise.\n\n"
        "Raises:\n"
        "    TypeError: a value is no number (a str, None).\n"
        "    ValueError: spectrum_index is a NaN float.\n"
        "    OverflowError: spectrum_index beyond 32 bits or infinite, or an int too large for\n"
        "        a float.",
    .tp_methods = spectrum_based_point_methods,
    .tp_members = spectrum_based_point_members,
    .tp_getset = spectrum_based_point_getset,
    .tp_init = spectrum_based_point_init,
    .tp_new = PyType_GenericNew,
};

#pragma GCC diagnostic pop

// Takes values that are already C numbers, so it skips the parsing and conversion of __init__.
// Both the list builder and the filler below create their items here; null means the allocation
// failed and nothing was written.
PyObject* new_spectrum_based_point(std::int32_t spectrum_index, double retention_time,
                                   double intensity, double base_x) {
    auto* point = alloc_object<SpectrumBasedChromatogramPointObject>(&spectrum_based_point_type);
    if (point != nullptr) {
        point->spectrum_index = spectrum_index;
        point->retention_time = retention_time;
        point->intensity = intensity;
        point->base_x = base_x;
    }
    return reinterpret_cast<PyObject*>(point);
}

// Here one struct holds all four values of a point; fill_spectrum_based_points instead joins them
// from two arrays.
PyObject* spectrum_based_point_list(const SpectrumBasedChromatogramPoint* points, Py_ssize_t n) {
    return build_list(points, n, [](const SpectrumBasedChromatogramPoint& p) {
        return new_spectrum_based_point(p.spectrum_index, p.retention_time, p.intensity, p.base_x);
    });
}

// Fills the slots at to at + n - 1 of an existing list, so several calls can complete one list
// piece by piece. Index and retention time come from spectra, intensity and base x from values;
// the other two fields of spectra are not read, so one spectra array can serve many chromatograms.
// Returns 0, or -1 on failure.
int fill_spectrum_based_points(PyObject* list, Py_ssize_t at,
                               const SpectrumBasedChromatogramPoint* spectra, const Point* values,
                               Py_ssize_t n) {
    // The order of the tests matters: the size may be read only from a real list, and the
    // subtraction cannot overflow once n is known not to be negative, whereas at + n could. For a
    // list of 10 and n = 4, at = 6 passes (slots 6 to 9) and 7 is refused; an n above the size
    // makes the right side negative and refuses every at. Null arrays are accepted when n is 0.
    if (!PyList_Check(list) || n < 0 || at < 0 || at > PyList_GET_SIZE(list) - n ||
        (n > 0 && (spectra == nullptr || values == nullptr))) {
        PyErr_SetString(PyExc_SystemError, "point list builder: bad argument");
        return -1;
    }
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* item = new_spectrum_based_point(
            spectra[i].spectrum_index, spectra[i].retention_time, values[i].intensity, values[i].x);
        // Items placed so far stay in the list, which owns them, and the remaining slots are
        // untouched. The caller still holds the list and must not use it as complete.
        if (item == nullptr) {
            return -1;
        }
        // Hands the new reference to the list, so item is not released here. The macro does not
        // release what the slot held before, so the slots must still be empty, as PyList_New
        // leaves them; a second fill of the same range would leak the first items.
        PyList_SET_ITEM(list, at + i, item);
    }
    return 0;
}

}  // namespace vesk::bindings::value_types
