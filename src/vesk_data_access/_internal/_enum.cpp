// vesk_data_access._internal._enum: the enumerations of the file format (marker symbols and
// encodings, detector types, vendor condition types, triple-quadrupole scan types), created at
// import from the core's member tables so that both languages share one list.
#include <Python.h>

#include <string>

#include "bindings/enum_class.hpp"
#include "bindings/module_building.hpp"
#include "format/enums.hpp"

namespace {

using vesk::bindings::add_to_module;
using vesk::bindings::import_attr;

PyModuleDef enum_module = {
    PyModuleDef_HEAD_INIT,
    "vesk_data_access._internal._enum",
    "Enumerations of the Vesk file format.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

PyMODINIT_FUNC PyInit__enum() {
    PyObject* module = PyModule_Create(&enum_module);
    if (module == nullptr) {
        return nullptr;
    }
    PyObject* enum_base = import_attr("enum", "Enum");
    bool ok = add_to_module(module, "Enum", Py_XNewRef(enum_base));
    for (const vesk::format::EnumClass* cls : vesk::format::kFormatEnums) {
        ok = ok && add_to_module(module, std::string(cls->name).c_str(),
                                 vesk::bindings::make_enum_class(enum_base, *cls, nullptr));
    }
    Py_XDECREF(enum_base);
    if (!ok) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
