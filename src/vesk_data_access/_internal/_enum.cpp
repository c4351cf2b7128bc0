// vesk_data_access._internal._enum: the enumerations of the file format (marker symbols and
// encodings, detector types, vendor condition types, triple-quadrupole scan types), created at
// import from the core's member tables so that both languages share one list.
#include <Python.h>

#include "bindings/enum_class.hpp"
#include "format/enums.hpp"

namespace {

PyModuleDef enum_module = {
    PyModuleDef_HEAD_INIT,
    vesk::bindings::kFormatEnumModule,
    "Enumerations of the Vesk file format.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

// The name the interpreter looks up for the module _enum.
PyMODINIT_FUNC PyInit__enum() {  // NOLINT(bugprone-reserved-identifier)
    PyObject* module = PyModule_Create(&enum_module);
    if (module == nullptr) {
        return nullptr;
    }
    bool ok = vesk::bindings::add_enum_classes(module, false, vesk::format::kFormatEnums);
    if (!ok) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
