// The attribute type of the record fields. Callers read a record's class defaults on the class
// itself, as they would on a plain class with class attributes, so a field answers twice: on an
// instance it reads the record (the stored value, or what the record holds when the file did
// not carry it); on the class it reads the class default. A field that has no class default is
// missing on the class: it raises the interpreter's AttributeError there, so hasattr(cls, name)
// is False, while instances still find it. That takes a data descriptor: an absent class
// attribute could not serve the instances, and a property answers itself on the class.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace vesk::bindings {

namespace py = pybind11;

namespace record_field_detail {

struct RecordField {
    PyObject_HEAD PyObject* getter;  // getter(instance) -> value
    PyObject* setter;                // setter(instance, value); null: read-only
    PyObject* class_default;         // null: the class has no such attribute
    PyObject* class_name;            // str: the owner's name, for the messages
    PyObject* name;                  // str: the attribute name
};

inline RecordField* as_field(PyObject* self) {
    return reinterpret_cast<RecordField*>(self);
}

inline PyObject* field_get(PyObject* self, PyObject* obj, PyObject* type) {
    RecordField* f = as_field(self);
    if (obj != nullptr && obj != Py_None) {
        return PyObject_CallOneArg(f->getter, obj);
    }
    if (f->class_default != nullptr) {
        return Py_NewRef(f->class_default);
    }
    // The text of the interpreter's own lookup, with the class's plain name.
    PyObject* type_name =
        type != nullptr ? PyType_GetName(reinterpret_cast<PyTypeObject*>(type)) : nullptr;
    if (type != nullptr && type_name == nullptr) {
        return nullptr;
    }
    PyErr_Format(PyExc_AttributeError, "type object '%U' has no attribute '%U'",
                 type_name != nullptr ? type_name : f->class_name, f->name);
    Py_XDECREF(type_name);
    return nullptr;
}

inline int field_set(PyObject* self, PyObject* obj, PyObject* value) {
    RecordField* f = as_field(self);
    if (value == nullptr) {
        // Deleting would make a field that the record always has disappear.
        PyErr_Format(PyExc_AttributeError, "attribute '%U' of '%U' objects cannot be deleted",
                     f->name, f->class_name);
        return -1;
    }
    if (f->setter == nullptr) {
        PyErr_Format(PyExc_AttributeError, "attribute '%U' of '%U' objects is not writable",
                     f->name, f->class_name);
        return -1;
    }
    PyObject* result = PyObject_CallFunctionObjArgs(f->setter, obj, value, nullptr);
    if (result == nullptr) {
        return -1;
    }
    Py_DECREF(result);
    return 0;
}

inline int field_traverse(PyObject* self, visitproc visit, void* arg) {
    RecordField* f = as_field(self);
    Py_VISIT(f->getter);
    Py_VISIT(f->setter);
    Py_VISIT(f->class_default);
    return 0;
}

inline int field_clear(PyObject* self) {
    RecordField* f = as_field(self);
    Py_CLEAR(f->getter);
    Py_CLEAR(f->setter);
    Py_CLEAR(f->class_default);
    Py_CLEAR(f->class_name);
    Py_CLEAR(f->name);
    return 0;
}

inline void field_dealloc(PyObject* self) {
    PyObject_GC_UnTrack(self);
    field_clear(self);
    PyObject_GC_Del(self);
}

inline PyObject* field_repr(PyObject* self) {
    RecordField* f = as_field(self);
    return PyUnicode_FromFormat("<record field '%U' of '%U' objects>", f->name, f->class_name);
}

// Each extension module holds its own copy of this type (the modules share no symbols); all the
// fields of a class come from the module that defines it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
inline PyTypeObject record_field_type = {
    .ob_base = {PyObject_HEAD_INIT(nullptr) 0},
    .tp_name = "vesk_data_access._internal.RecordField",
    .tp_basicsize = sizeof(RecordField),
    .tp_dealloc = field_dealloc,
    .tp_repr = field_repr,
    .tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC,
    .tp_doc =
        "A record field: the record's value on an instance, the class default on the "
        "class.",
    .tp_traverse = field_traverse,
    .tp_clear = field_clear,
    .tp_descr_get = field_get,
    .tp_descr_set = field_set,
};
#pragma GCC diagnostic pop

}  // namespace record_field_detail

// Installs the field `attr` on `cls`. `getter(instance)` answers on instances, `setter` (or
// none: read-only) takes assignments; `class_default` is what the class answers, or none for a
// field without a class default.
inline void add_record_field(py::handle cls, const std::string& attr, py::object getter,
                             py::object setter, py::object class_default) {
    namespace d = record_field_detail;
    if (PyType_Ready(&d::record_field_type) != 0) {
        throw py::error_already_set();
    }
    py::str class_name(cls.attr("__name__"));
    py::str name(attr);
    PyObject* obj = PyType_GenericAlloc(&d::record_field_type, 0);
    if (obj == nullptr) {
        throw py::error_already_set();
    }
    auto field = py::reinterpret_steal<py::object>(obj);
    d::RecordField* f = d::as_field(obj);
    f->getter = getter.release().ptr();
    f->setter = setter ? setter.release().ptr() : nullptr;
    f->class_default = class_default ? class_default.release().ptr() : nullptr;
    f->class_name = class_name.release().ptr();
    f->name = name.release().ptr();
    py::setattr(cls, attr.c_str(), field);
}

}  // namespace vesk::bindings
