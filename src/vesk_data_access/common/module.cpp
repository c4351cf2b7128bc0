// vesk_data_access.common: the public enumerations and the four value types in which the
// library hands out ranges and points. The value types are static C types holding C doubles
// (no instance dictionary), because decoders create them by the million; the other extension
// modules create them through the capsule `_C_API` (src/bindings/common_capi.hpp), whose list
// builders fill a whole result list in one pass. Each type is defined in its own file of this
// folder; this one adds the enumerations, the types and the capsule to the module.
#include <Python.h>

#include <span>

#include "bindings/common_capi.hpp"
#include "bindings/enum_class.hpp"
#include "bindings/module_building.hpp"
#include "format/enums.hpp"
#include "vesk_data_access/common/value_types.hpp"

namespace {

using vesk::bindings::add_to_module;
namespace vt = vesk::bindings::value_types;

const vesk::bindings::CommonApi common_api_table = {
    vesk::bindings::kCommonApiVersion,
    &vt::value_range_type,
    &vt::spectrum_point_type,
    &vt::chromatogram_point_type,
    &vt::spectrum_based_point_type,
    vt::new_value_range,
    vt::new_spectrum_point,
    vt::new_chromatogram_point,
    vt::new_spectrum_based_point,
    vt::spectrum_point_list,
    vt::chromatogram_point_list,
    vt::spectrum_based_point_list,
    vt::fill_spectrum_based_points,
};

// ---- the module --------------------------------------------------------------------------

// The help texts of the enumerations, which the functional form of Enum and Flag cannot take.
struct EnumDoc {
    const char* name;
    const char* doc;
};

constexpr EnumDoc kEnumDocs[] = {
    {"CompoundTypes",
     "The role of a quantified compound, as flags: UNKNOWN (0, none stored), ISTD (an internal\n"
     "standard), REFERENCE, BOTH (ISTD | REFERENCE)."},
    {"InstrumentManufacturers",
     "The maker of the instrument that recorded a measurement: NA, GENERIC, AGILENT, BRUKER,\n"
     "SCIEX, SHIMADZU, THERMOFISHER, WATERS."},
    {"PolarityTypes",
     "Ion polarity, as flags: NA (0, none stored), POSITIVE, NEGATIVE, BOTH (POSITIVE |\n"
     "NEGATIVE)."},
    {"QuanAnalysisTypes",
     "The kind of a quantitative chromatogram, as flags: NA (0, none stored), SRM (selected\n"
     "reaction monitoring), SIM (selected ion monitoring), ALL (255)."},
    {"SpectrumTypes",
     "How a spectrum's points are stored or were measured, as flags: NA (0, none stored),\n"
     "CENTROID, PROFILE, UNKNOWN, BOTH (CENTROID | PROFILE)."},
    {"AnalysisTypes",
     "Kinds of analysis, as flags: NA (0), QUAL, QUAN, DAD, ANALOG, ALL (the four)."},
};

bool add_enum_docs(PyObject* module) {
    for (const EnumDoc& d : kEnumDocs) {
        PyObject* cls = PyObject_GetAttrString(module, d.name);
        PyObject* doc = cls != nullptr ? PyUnicode_FromString(d.doc) : nullptr;
        const bool ok = doc != nullptr && PyObject_SetAttrString(cls, "__doc__", doc) == 0;
        Py_XDECREF(doc);
        Py_XDECREF(cls);
        if (!ok) {
            return false;
        }
    }
    return true;
}

PyModuleDef common_module = {
    PyModuleDef_HEAD_INIT,
    vesk::bindings::kPublicEnumModule,
    "The value types and enumerations of vesk_data_access.\n\n"
    "ValueRange (a window), SpectrumPoint, ChromatogramPoint and SpectrumBasedChromatogramPoint\n"
    "(the points of spectra and chromatograms), and the enumerations of stored values.",
    -1,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// One special method of a ready type with its own text. A slot's descriptor is made again
// from a copy of the interpreter's entry for it: the same wrapped function, wrapper and name,
// so that calls, and the slots of subclasses (which the interpreter fills from the entry it
// finds), stay exactly as they were. __new__ is the interpreter's function, bound to the type,
// made again with the text.
bool describe_slot(PyTypeObject* type, vt::SlotText& text) {
    PyObject* current = PyDict_GetItemString(type->tp_dict, text.name());  // borrowed
    PyObject* described = nullptr;
    if (current != nullptr && Py_IS_TYPE(current, &PyWrapperDescr_Type)) {
        auto* slot = reinterpret_cast<PyWrapperDescrObject*>(current);
        text.slot_entry() = *slot->d_base;
        text.slot_entry().doc = text.doc();
        described = PyDescr_NewWrapper(type, &text.slot_entry(), slot->d_wrapped);
    } else if (current != nullptr && PyCFunction_Check(current) != 0) {
        text.method_entry() = {text.name(), PyCFunction_GET_FUNCTION(current),
                               PyCFunction_GET_FLAGS(current), text.doc()};
        described = PyCFunction_NewEx(&text.method_entry(), PyCFunction_GET_SELF(current), nullptr);
    } else {
        PyErr_Format(PyExc_SystemError, "%s.%s is no special method of the interpreter",
                     type->tp_name, text.name());
        return false;
    }
    const bool ok =
        described != nullptr && PyDict_SetItemString(type->tp_dict, text.name(), described) == 0;
    Py_XDECREF(described);
    return ok;
}

bool add_type(PyObject* module, const char* name, PyTypeObject* type,
              std::span<vt::SlotText> texts) {
    if (PyType_Ready(type) != 0) {
        return false;
    }
    for (vt::SlotText& text : texts) {
        if (!describe_slot(type, text)) {
            return false;
        }
    }
    PyType_Modified(type);
    return add_to_module(module, name, Py_NewRef(type));
}

}  // namespace

PyMODINIT_FUNC PyInit_common() {
    PyObject* module = PyModule_Create(&common_module);
    if (module == nullptr) {
        return nullptr;
    }
    bool ok = vesk::bindings::add_enum_classes(module, true, vesk::format::kPublicEnums) &&
              add_enum_docs(module);
    ok = ok && add_type(module, "ValueRange", &vt::value_range_type, vt::value_range_slot_texts) &&
         add_type(module, "SpectrumPoint", &vt::spectrum_point_type,
                  vt::spectrum_point_slot_texts) &&
         add_type(module, "SpectrumBasedChromatogramPoint", &vt::spectrum_based_point_type,
                  vt::spectrum_based_point_slot_texts) &&
         add_type(module, "ChromatogramPoint", &vt::chromatogram_point_type,
                  vt::chromatogram_point_slot_texts) &&
         add_to_module(module, "_C_API",
                       PyCapsule_New(const_cast<vesk::bindings::CommonApi*>(&common_api_table),
                                     vesk::bindings::kCommonCapsuleName, nullptr));
    if (!ok) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
