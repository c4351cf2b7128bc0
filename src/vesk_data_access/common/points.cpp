// SpectrumPoint and ChromatogramPoint: one point of a spectrum (x, intensity) and one of a stored
// chromatogram (retention time, intensity), two classes over one C layout.
#include <Python.h>
#include <structmember.h>

#include <cstddef>
#include <span>

#include "format/points.hpp"
#include "vesk_data_access/common/value_types.hpp"

namespace vesk::bindings::value_types {
namespace {

// Shared body of both classes' __init__ slots, which differ only in the name of the first
// argument. format carries the class name after the colon, as argument-parsing errors report it,
// and first_name is the keyword callers may use; the second keyword is "intensity" for both.
int point_init(PyObject* self, PyObject* args, PyObject* kwds, const char* format,
               const char* first_name) {
    double first = 0.0;
    double intensity = 0.0;
    // Both values land in locals first, so a call that fails on the second argument leaves the
    // object's fields as they were. This matters because Python code can call __init__ again on an
    // existing point.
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

// Each entry pairs the literal text before a value with the attribute's Python name and its number
// style. The order must match the value list in spectrum_point_text: 445.12 and 1000.0 give
// "445.12, 1000.0".
constexpr TextField kSpectrumPointText[] = {
    {"", "x", Style::Shortest},
    {", ", "intensity", Style::Shortest},
};

// The name here is the public attribute, retention_time, although the value comes from the C field
// x.
constexpr TextField kChromatogramPointText[] = {
    {"", "retention_time", Style::Shortest},
    {", ", "intensity", Style::Shortest},
};

// Serves as both tp_repr and tp_str, so repr() and str() of a point agree.
PyObject* spectrum_point_text(PyObject* self) {
    auto* point = cast<PointObject>(self);
    return text_of(self, &spectrum_point_type, kSpectrumPointText, {point->x, point->intensity});
}

PyObject* chromatogram_point_text(PyObject* self) {
    auto* point = cast<PointObject>(self);
    return text_of(self, &chromatogram_point_type, kChromatogramPointText,
                   {point->x, point->intensity});
}

// Getter behind two attributes: x of a spectrum point and retention_time of a chromatogram point.
// The object stores a bare C double, so each read makes a float object.
PyObject* point_x(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<PointObject>(self)->x);
}

PyObject* point_intensity(PyObject* self, void*) {
    return PyFloat_FromDouble(cast<PointObject>(self)->intensity);
}

// The points hold no dictionary, so copying and pickling go through the constructor.
PyObject* point_reduce(PyObject* self, PyObject*) {
    auto* point = cast<PointObject>(self);
    // Yields (class, (x, intensity)), so a point of 445.12 and 1000.0 is rebuilt by calling its
    // class with those two values. Py_TYPE(self) keeps a subclass's own class; a subclass whose
    // constructor takes other arguments, or which holds further state, needs its own __reduce__.
    return Py_BuildValue("O(dd)", Py_TYPE(self), point->x, point->intensity);
}

// One table serves both types, because point_reduce takes the class from the object and not from a
// fixed type.
PyMethodDef point_methods[] = {
    {"__reduce__", point_reduce, METH_NOARGS,
     "__reduce__($self, /)\n--\n\nFor copy and pickle: the class and the two values."},
    {nullptr, nullptr, 0, nullptr},
};

// The null setters make assignment from Python raise AttributeError.
PyGetSetDef spectrum_point_getset[] = {
    {"x", point_x, nullptr, "The m/z of a mass spectrum's point, the wavelength (nm) of a DAD one.",
     nullptr},
    {"intensity", point_intensity, nullptr, "The intensity, as stored.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Inside a Python class body named SpectrumPoint, self.__x is compiled to _SpectrumPoint__x; these
// entries make such names readable on the C object. They read memory directly at the given offset,
// so the member code must change together with the field's C type.
PyMemberDef spectrum_point_members[] = {
    {"_SpectrumPoint__x", kMemberDouble, offsetof(PointObject, x), kMemberReadOnly, nullptr},
    {"_SpectrumPoint__intensity", kMemberDouble, offsetof(PointObject, intensity), kMemberReadOnly,
     nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

PyGetSetDef chromatogram_point_getset[] = {
    {"retention_time", point_x, nullptr, "The retention time (minutes).", nullptr},
    {"intensity", point_intensity, nullptr, "The intensity, as stored.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The mangled name says retention_time, but the offset is that of x, the field both classes share
// for their first value.
PyMemberDef chromatogram_point_members[] = {
    {"_ChromatogramPoint__retention_time", kMemberDouble, offsetof(PointObject, x), kMemberReadOnly,
     nullptr},
    {"_ChromatogramPoint__intensity", kMemberDouble, offsetof(PointObject, intensity),
     kMemberReadOnly, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// Builds a point from C without going through tp_new, tp_init or argument parsing. type must be
// one whose instances are laid out as PointObject, since the fields are written through that
// struct. A failed allocation comes back as null.
PyObject* new_point(PyTypeObject* type, double x, double intensity) {
    auto* point = alloc_object<PointObject>(type);
    if (point != nullptr) {
        point->x = x;
        point->intensity = intensity;
    }
    return reinterpret_cast<PyObject*>(point);
}

// Not const, and of static lifetime, for a reason: describe_slot in module.cpp writes a slot or
// method entry into each element, and the descriptor it then creates keeps a pointer to that
// entry. In each text, the first line up to "--" is the signature that Python splits off as
// __text_signature__.
SlotText spectrum_point_texts[] = {
    {"__new__",
     "__new__($type, *args, **kwargs)\n--\n\n"
     "A new SpectrumPoint of class type, both values 0.0 until __init__ sets them."},
    {"__init__",
     "__init__($self, /, x, intensity)\n--\n\n"
     "Sets x and intensity; see help(SpectrumPoint)."},
    {"__repr__",
     "__repr__($self, /)\n--\n\n"
     "The text form: x, \", \" and intensity, as str() writes floats: \"445.12, 1000.0\"."},
    {"__str__",
     "__str__($self, /)\n--\n\n"
     "The text form: x, \", \" and intensity, as str() writes floats: \"445.12, 1000.0\"."},
};

// Each name must be found in the type's own dictionary after PyType_Ready, which adds these
// entries for slots the type sets itself. Removing .tp_str from the type, for instance, while
// "__str__" stays here would make describe_slot raise SystemError and the module's import fail.
SlotText chromatogram_point_texts[] = {
    {"__new__",
     "__new__($type, *args, **kwargs)\n--\n\n"
     "A new ChromatogramPoint of class type, both values 0.0 until __init__ sets them."},
    {"__init__",
     "__init__($self, /, retention_time, intensity)\n--\n\n"
     "Sets retention_time and intensity; see help(ChromatogramPoint)."},
    {"__repr__",
     "__repr__($self, /)\n--\n\n"
     "The text form: retention_time, \", \" and intensity, as str() writes floats:\n"
     "\"1.5, 2000.0\"."},
    {"__str__",
     "__str__($self, /)\n--\n\n"
     "The text form: retention_time, \", \" and intensity, as str() writes floats:\n"
     "\"1.5, 2000.0\"."},
};

}  // namespace

// The arrays have internal linkage; these spans are how module.cpp reaches them. They view the
// arrays without copying, so what describe_slot writes lands in the static elements.
std::span<SlotText> spectrum_point_slot_texts{spectrum_point_texts};
std::span<SlotText> chromatogram_point_slot_texts{chromatogram_point_texts};

// The slots not named below stay empty (PyType_Ready fills them from object).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

PyTypeObject spectrum_point_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.SpectrumPoint",
    .tp_basicsize = sizeof(PointObject),
    .tp_repr = spectrum_point_text,
    .tp_str = spectrum_point_text,
    .tp_flags = kTypeFlags,
    .tp_doc =
        "SpectrumPoint(x, intensity)\n--\n\n"
        "One point of a spectrum: the m/z of a mass spectrum, or the wavelength (nm) of a DAD\n"
        "spectrum, and the intensity.\n\n"
        "Read-only; points compare by identity. The text form is \"445.12, 1000.0\".\n\n"
        "Args:\n"
        "    x: a float, an int, or an object with __float__ or __index__ (such as a numpy\n"
        "        number or a Decimal); a str is refused.\n"
        "    intensity: likewise.\n\n"
        "Raises:\n"
        "    TypeError: a value is no number (a str, None).\n"
        "    OverflowError: an int too large for a float.",
    .tp_methods = point_methods,
    .tp_members = spectrum_point_members,
    .tp_getset = spectrum_point_getset,
    .tp_init = spectrum_point_init,
    .tp_new = PyType_GenericNew,
};

// Shares layout and method table with spectrum_point_type, yet neither type is a base of the
// other, so isinstance tells the two apart. PyType_GenericNew hands out zeroed memory, which is
// why both values read 0.0 before __init__ runs.
PyTypeObject chromatogram_point_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access.common.ChromatogramPoint",
    .tp_basicsize = sizeof(PointObject),
    .tp_repr = chromatogram_point_text,
    .tp_str = chromatogram_point_text,
    .tp_flags = kTypeFlags,
    .tp_doc =
        "ChromatogramPoint(retention_time, intensity)\n--\n\n"
        "One point of a stored chromatogram: the retention time (minutes) and the intensity.\n\n"
        "Read-only; points compare by identity. The text form is \"1.5, 2000.0\".\n\n"
        "Args:\n"
        "    retention_time: a float, an int, or an object with __float__ or __index__ (such\n"
        "        as a numpy number or a Decimal); a str is refused.\n"
        "    intensity: likewise.\n\n"
        "Raises:\n"
        "    TypeError: a value is no number (a str, None).\n"
        "    OverflowError: an int too large for a float.",
    .tp_methods = point_methods,
    .tp_members = chromatogram_point_members,
    .tp_getset = chromatogram_point_getset,
    .tp_init = chromatogram_point_init,
    .tp_new = PyType_GenericNew,
};

#pragma GCC diagnostic pop

PyObject* new_spectrum_point(double x, double intensity) {
    return new_point(&spectrum_point_type, x, intensity);
}

// The retention time is stored in the field x, where point_x and the member table look for it.
PyObject* new_chromatogram_point(double retention_time, double intensity) {
    return new_point(&chromatogram_point_type, retention_time, intensity);
}

// A Point does not say which kind it is, so the choice of list function fixes the Python class.
// The callback makes one new object from each point it is given.
PyObject* spectrum_point_list(const Point* points, Py_ssize_t n) {
    return build_list(points, n, [](const Point& p) {
        return new_point(&spectrum_point_type, p.x, p.intensity);
    });
}

// Same source struct as for spectra, with p.x read as the retention time.
PyObject* chromatogram_point_list(const Point* points, Py_ssize_t n) {
    return build_list(points, n, [](const Point& p) {
        return new_point(&chromatogram_point_type, p.x, p.intensity);
    });
}

}  // namespace vesk::bindings::value_types
