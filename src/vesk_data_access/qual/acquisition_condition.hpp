// The ten condition classes of `qual`: AcquisitionCondition and its nine additional conditions
// (five vendor-specific, four triple-quadrupole scan conditions).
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
#include <optional>
#include <string>
#include <utility>

#include "analysis/acquisition_condition.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"
#include "bindings/signature.hpp"
#include "format/enums.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;
using analysis::AdditionalKind;

// ---------------------------------------------------------------- shared pieces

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

inline std::string text_of(const py::handle& value) {
    return py::cast<std::string>(py::str(value));
}

// A voltage as the conditions show it: str() of the value without a final ".0".
inline std::string voltage_text(const py::handle& value) {
    std::string text = text_of(value);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
        text.resize(text.size() - 2);
    }
    return text;
}

// ---------------------------------------------------------------- additional conditions

// Where a field of an additional condition comes from in the core value.
enum class Source : std::uint8_t { Number, Voltage, ScanFilter, Mz, Q1, Q3 };
enum class Shown : std::uint8_t { Plain, Voltage };

struct FieldSpec {
    const char* name;   // property and private field
    const char* label;  // text piece in front of the value
    Source source;
    Shown shown;
    bool hashed;
};

struct KindSpec {
    const char* class_name;
    // Vendor classes: the text without values; the present fields follow after ": ", joined
    // by ", ". Scan classes: every field is always shown, its label carrying the separator.
    const char* base;
    bool scan;
    int field_count;
    std::array<FieldSpec, 3> fields;
};

inline const KindSpec& kind_spec(AdditionalKind kind) {
    static const std::array<KindSpec, 9> specs{{
        {"AgilentMassHunterCondition",
         "Agilent|MassHunter",
         false,
         1,
         {{{"fragmentor_voltage", "[Fragmentor Voltage] ", Source::Voltage, Shown::Voltage,
            true}}}},
        {"SCIEXAnalystCondition",
         "SCIEX|Analyst",
         false,
         2,
         {{{"experiment_index", "[Experiment Index] ", Source::Number, Shown::Plain, true},
           {"dp", "[DP] ", Source::Voltage, Shown::Voltage, true}}}},
        {"ShimadzuIoModuleCondition",
         "Shimadzu|IoModule",
         false,
         1,
         {{{"event_no", "[Event Number] ", Source::Number, Shown::Plain, true}}}},
        {"ThermoFisherRawFileReaderCondition",
         "ThermoFisher|RawFileReader",
         false,
         2,
         // The scan filter is shown but takes no part in equality or hash.
         {{{"sid", "[SID] ", Source::Voltage, Shown::Voltage, true},
           {"scan_filter", "[Scan Filter] ", Source::ScanFilter, Shown::Plain, false}}}},
        {"WatersMassLynxCondition",
         "Waters|MassLynx",
         false,
         2,
         {{{"function_number", "[Function Number] ", Source::Number, Shown::Plain, true},
           {"cone_voltage", "[Cone Voltage] ", Source::Voltage, Shown::Voltage, true}}}},
        {"PrecursorIonScanCondition",
         "",
         true,
         2,
         {{{"product_ion_mz", "Precursor Ion Scan: [Product Ion m/z] ", Source::Mz, Shown::Plain,
            true},
           {"q1_range", ", [Q1 Range] ", Source::Q1, Shown::Plain, true}}}},
        {"ProductIonScanCondition",
         "",
         true,
         2,
         {{{"precursor_ion_mz", "Product Ion Scan: [Precursor Ion m/z] ", Source::Mz, Shown::Plain,
            true},
           {"q3_range", ", [Q3 Range] ", Source::Q3, Shown::Plain, true}}}},
        {"NeutralLossScanCondition",
         "",
         true,
         3,
         {{{"neutral_loss_mz", "Neutral Loss Scan: [Neutral Loss m/z] ", Source::Mz, Shown::Plain,
            true},
           {"q1_range", ", [Q1 Range] ", Source::Q1, Shown::Plain, true},
           {"q3_range", ", [Q3 Range] ", Source::Q3, Shown::Plain, true}}}},
        {"NeutralGainScanCondition",
         "",
         true,
         3,
         {{{"neutral_gain_mz", "Neutral Gain Scan: [Neutral Gain m/z] ", Source::Mz, Shown::Plain,
            true},
           {"q1_range", ", [Q1 Range] ", Source::Q1, Shown::Plain, true},
           {"q3_range", ", [Q3 Range] ", Source::Q3, Shown::Plain, true}}}},
    }};
    return specs[static_cast<std::size_t>(kind)];
}

// What help() says of each class and its fields, in the order of kind_spec.
struct FieldDoc {
    const char* type;
    const char* doc;
};

struct KindDoc {
    const char* doc;
    std::array<FieldDoc, 3> fields;
};

inline constexpr FieldDoc kQ1RangeDoc = {
    "vesk_data_access.common.ValueRange | None",
    "The first quadrupole's m/z range, or None when the file stores none."};
inline constexpr FieldDoc kQ3RangeDoc = {
    "vesk_data_access.common.ValueRange | None",
    "The third quadrupole's m/z range, or None when the file stores none."};

inline const KindDoc& kind_doc(AdditionalKind kind) {
    static const std::array<KindDoc, 9> docs{{
        {"The part of an acquisition condition that Agilent MassHunter records: the fragmentor\n"
         "voltage.",
         {{{"float | None", "The fragmentor voltage, or None when the file stores none."}}}},
        {"The part of an acquisition condition that SCIEX Analyst records: the experiment index\n"
         "and the declustering potential (DP).",
         {{{"int | None",
            "The experiment's index in the method, or None when the file stores none."},
           {"float | None",
            "The declustering potential (DP), or None when the file stores none."}}}},
        {"The part of an acquisition condition that the Shimadzu IO module records: the event\n"
         "number.",
         {{{"int | None", "The event number, or None when the file stores none."}}}},
        {"The part of an acquisition condition that Thermo Fisher RawFileReader records: the\n"
         "in-source CID (SID) and the scan filter. Equality and hash take the SID alone.",
         {{{"float | None", "The in-source CID (SID), or None when the file stores none."},
           {"str | None",
            "The scan filter text, or None when the file stores none; shown in the text form,\n"
            "but no part of equality or hash."}}}},
        {"The part of an acquisition condition that Waters MassLynx records: the function number\n"
         "and the cone voltage.",
         {{{"int | None", "The function number, or None when the file stores none."},
           {"float | None", "The cone voltage, or None when the file stores none."}}}},
        {"A triple-quadrupole precursor-ion scan: Q1 scans its range for the precursors of one\n"
         "product ion.",
         {{{"float | None", "The product ion's m/z, or None when the file stores none."},
           kQ1RangeDoc}}},
        {"A triple-quadrupole product-ion scan: Q3 scans its range for the products of one\n"
         "precursor ion.",
         {{{"float | None", "The precursor ion's m/z, or None when the file stores none."},
           kQ3RangeDoc}}},
        {"A triple-quadrupole neutral-loss scan: Q1 and Q3 scan their ranges offset by one loss.",
         {{{"float | None", "The neutral loss (m/z), or None when the file stores none."},
           kQ1RangeDoc,
           kQ3RangeDoc}}},
        {"A triple-quadrupole neutral-gain scan: Q1 and Q3 scan their ranges offset by one gain.",
         {{{"float | None", "The neutral gain (m/z), or None when the file stores none."},
           kQ1RangeDoc,
           kQ3RangeDoc}}},
    }};
    return docs[static_cast<std::size_t>(kind)];
}

// How __hash__ folds its fields.
inline constexpr const char* kFoldedHash =
    "The fields are folded as result = 31 * result + hash(field), from 1, None adding 0;\n"
    "__hash__() returns that unbounded integer, and hash() reduces it as for any int.";

// A text form of each class, for its help text.
inline const char* kind_example(AdditionalKind kind) {
    static const std::array<const char*, 9> examples{{
        "Agilent|MassHunter: [Fragmentor Voltage] 20",
        "SCIEX|Analyst: [Experiment Index] 1, [DP] 80",
        "Shimadzu|IoModule: [Event Number] 3",
        "ThermoFisher|RawFileReader: [SID] 12.5, [Scan Filter] FTMS + p ESI Full ms",
        "Waters|MassLynx: [Function Number] 2, [Cone Voltage] 30",
        "Precursor Ion Scan: [Product Ion m/z] 184.07, [Q1 Range] 400.00000 to 900.00000",
        "Product Ion Scan: [Precursor Ion m/z] 609.3, [Q3 Range] 50.00000 to 620.00000",
        "Neutral Loss Scan: [Neutral Loss m/z] 98.0, [Q1 Range] 100.00000 to 800.00000, "
        "[Q3 Range] 2.00000 to 702.00000",
        "Neutral Gain Scan: [Neutral Gain m/z] 44.0, [Q1 Range] 100.00000 to 800.00000, "
        "[Q3 Range] 144.00000 to 844.00000",
    }};
    return examples[static_cast<std::size_t>(kind)];
}

// The class's help text: what kind_doc says, then what all nine have in common.
inline std::string additional_class_doc(AdditionalKind kind) {
    return std::string(kind_doc(kind).doc) +
           "\n\nFound in AcquisitionCondition.additional_conditions; the class cannot be called "
           "(it\nraises Exception(\"Inaccessible due to protection level\")). Values are "
           "read-only.";
}

// The Python values of one additional condition's fields, in field order (None when unfilled).
// Text, hash and equality work on them, as the Python values they are.
struct AdditionalConditionHandle {
    std::array<py::object, 3> fields{py::none(), py::none(), py::none()};
};

// One C++ type per Python class, as pybind11 registers classes by type.
template <AdditionalKind K>
struct AdditionalHandle : AdditionalConditionHandle {};

template <AdditionalKind K>
using AdditionalClass = py::class_<AdditionalHandle<K>, std::shared_ptr<AdditionalHandle<K>>>;

inline std::string additional_text(AdditionalKind kind, const AdditionalConditionHandle& self) {
    const KindSpec& spec = kind_spec(kind);
    std::string out;
    if (spec.scan) {
        for (int i = 0; i < spec.field_count; ++i) {
            out += spec.fields[i].label;
            out += text_of(self.fields[i]);
        }
        return out;
    }
    out = spec.base;
    bool first = true;
    for (int i = 0; i < spec.field_count; ++i) {
        const FieldSpec& f = spec.fields[i];
        const py::object& value = self.fields[i];
        if (value.is_none()) {
            continue;
        }
        // A scan filter counts only when it is not the empty string.
        if (f.source == Source::ScanFilter && PyUnicode_Check(value.ptr()) &&
            PyUnicode_GetLength(value.ptr()) == 0) {
            continue;
        }
        out += first ? ": " : ", ";
        first = false;
        out += f.label;
        out += f.shown == Shown::Voltage ? voltage_text(value) : text_of(value);
    }
    return out;
}

inline py::object additional_hash(AdditionalKind kind, const AdditionalConditionHandle& self) {
    const KindSpec& spec = kind_spec(kind);
    HashFold fold;
    for (int i = 0; i < spec.field_count; ++i) {
        if (spec.fields[i].hashed) {
            fold_hash_of(fold, self.fields[i]);
        }
    }
    return folded(fold);
}

inline bool additional_equal(AdditionalKind kind, const AdditionalConditionHandle& a,
                             const AdditionalConditionHandle& b) {
    const KindSpec& spec = kind_spec(kind);
    for (int i = 0; i < spec.field_count; ++i) {
        if (spec.fields[i].hashed && differ(a.fields[i], b.fields[i])) {
            return false;
        }
    }
    return true;
}

// The Python value of a field from the core value. A scan condition built from a stored
// record takes that record's own range objects.
inline py::object field_value(const analysis::AdditionalCondition& c, Source source,
                              TripleQScanConditionHandle* record) {
    switch (source) {
        case Source::Number:
            return to_py(c.number);
        case Source::Voltage:
            return to_py(c.voltage);
        case Source::ScanFilter:
            return to_py(c.scan_filter);
        case Source::Mz:
            return to_py(c.mz);
        case Source::Q1:
            return record != nullptr ? record->q1() : optional_value_range(c.q1_range);
        case Source::Q3:
            return record != nullptr ? record->q3() : optional_value_range(c.q3_range);
    }
    return py::none();
}

template <AdditionalKind K>
py::object make_additional_of(const analysis::AdditionalCondition& c,
                              TripleQScanConditionHandle* record) {
    auto handle = std::make_shared<AdditionalHandle<K>>();
    const KindSpec& spec = kind_spec(K);
    for (int i = 0; i < spec.field_count; ++i) {
        handle->fields[i] = field_value(c, spec.fields[i].source, record);
    }
    return py::cast(handle);
}

// A new Python object of the class of `c.kind`.
inline py::object make_additional(const analysis::AdditionalCondition& c,
                                  TripleQScanConditionHandle* record) {
    switch (c.kind) {
        case AdditionalKind::AgilentMassHunter:
            return make_additional_of<AdditionalKind::AgilentMassHunter>(c, record);
        case AdditionalKind::SciexAnalyst:
            return make_additional_of<AdditionalKind::SciexAnalyst>(c, record);
        case AdditionalKind::ShimadzuIoModule:
            return make_additional_of<AdditionalKind::ShimadzuIoModule>(c, record);
        case AdditionalKind::ThermoFisherRawFileReader:
            return make_additional_of<AdditionalKind::ThermoFisherRawFileReader>(c, record);
        case AdditionalKind::WatersMassLynx:
            return make_additional_of<AdditionalKind::WatersMassLynx>(c, record);
        case AdditionalKind::PrecursorIonScan:
            return make_additional_of<AdditionalKind::PrecursorIonScan>(c, record);
        case AdditionalKind::ProductIonScan:
            return make_additional_of<AdditionalKind::ProductIonScan>(c, record);
        case AdditionalKind::NeutralLossScan:
            return make_additional_of<AdditionalKind::NeutralLossScan>(c, record);
        case AdditionalKind::NeutralGainScan:
            return make_additional_of<AdditionalKind::NeutralGainScan>(c, record);
    }
    return py::none();
}

// `__create_instance(argument)` of a vendor class: a VendorSpecificAdditionalCondition record
// gives its fields; for the classes that also take a spectrum's cone voltage, a float (or an
// instance of a float subclass) fills the voltage field; anything else leaves every field None.
template <AdditionalKind K>
std::shared_ptr<AdditionalHandle<K>> vendor_factory(const py::object& argument,
                                                    bool takes_voltage) {
    auto self = std::make_shared<AdditionalHandle<K>>();
    const KindSpec& spec = kind_spec(K);
    VendorSpecificAdditionalConditionHandle* record = nullptr;
    if (!takes_voltage) {
        record = &handle_or_missing<VendorSpecificAdditionalConditionHandle>(
            argument, "VendorSpecificAdditionalCondition", "original_id");
    } else if (py::isinstance<VendorSpecificAdditionalConditionHandle>(argument)) {
        record = &argument.cast<VendorSpecificAdditionalConditionHandle&>();
    }
    for (int i = 0; i < spec.field_count; ++i) {
        const Source source = spec.fields[i].source;
        if (record != nullptr) {
            const auto& r = *record->core;
            self->fields[i] = source == Source::Number    ? to_py(r.original_id)
                              : source == Source::Voltage ? to_py(r.cone_voltage)
                                                          : to_py(r.scan_info_string);
        } else if (takes_voltage && source == Source::Voltage && PyFloat_Check(argument.ptr())) {
            self->fields[i] = argument;
        }
    }
    return self;
}

// `__create_instance(triple_q_scan_condition)` of a scan class: the record's target m/z and
// its own range objects.
template <AdditionalKind K>
std::shared_ptr<AdditionalHandle<K>> scan_factory(const py::object& argument) {
    auto& record = handle_or_missing<TripleQScanConditionHandle>(argument, "TripleQScanCondition",
                                                                 "target_mz");
    auto self = std::make_shared<AdditionalHandle<K>>();
    const KindSpec& spec = kind_spec(K);
    for (int i = 0; i < spec.field_count; ++i) {
        const Source source = spec.fields[i].source;
        self->fields[i] = source == Source::Mz   ? to_py(record.core->target_mz)
                          : source == Source::Q1 ? record.q1()
                                                 : record.q3();
    }
    return self;
}

template <AdditionalKind K>
void define_additional(py::module_& m) {
    using H = AdditionalHandle<K>;
    const KindSpec& spec = kind_spec(K);
    const char* name = spec.class_name;
    const std::string class_doc = additional_class_doc(K);
    AdditionalClass<K> cls(m, name, class_doc.c_str());
    add_construction_guard(cls);
    if constexpr (is_scan_kind(K)) {
        def_classmethod(
            cls, mangled(name, "create_instance"),
            [](const py::object& /*cls*/, const py::object& record) {
                return scan_factory<K>(record);
            },
            py::arg("triple_q_scan_condition"));
    } else if constexpr (K == AdditionalKind::SciexAnalyst ||
                         K == AdditionalKind::ShimadzuIoModule) {
        def_classmethod(
            cls, mangled(name, "create_instance"),
            [](const py::object& /*cls*/, const py::object& record) {
                return vendor_factory<K>(record, false);
            },
            py::arg("vendor_specific_additional_condition"));
    } else {
        def_classmethod(
            cls, mangled(name, "create_instance"),
            [](const py::object& /*cls*/, const py::object& argument) {
                return vendor_factory<K>(argument, true);
            },
            py::arg("argument"));
    }
    std::string compared;  // the fields that equality and hash take, for their help texts
    for (int i = 0; i < spec.field_count; ++i) {
        auto get = [i](const H& self) { return self.fields[i]; };
        const FieldDoc& doc = kind_doc(K).fields[static_cast<std::size_t>(i)];
        def_readonly(cls, spec.fields[i].name, get, doc.type, doc.doc);
        def_instance_field(cls, name, spec.fields[i].name, get);
        if (spec.fields[i].hashed) {
            compared += compared.empty() ? "" : ", ";
            compared += spec.fields[i].name;
        }
    }
    const std::string hash_doc = "A hash of " + compared + ", agreeing with ==.\n\n" + kFoldedHash;
    const std::string eq_doc = "True when other is of this class, with equal " + compared +
                               ";\nFalse for any other object.";
    cls.def(
        "__hash__", [](const H& self) -> Typed<"int"> { return additional_hash(K, self); },
        hash_doc.c_str());
    cls.def(
        "__eq__",
        [](const H& self, const Typed<"object">& other) {
            return py::isinstance<H>(other) && additional_equal(K, self, other.cast<const H&>());
        },
        py::arg("other"), eq_doc.c_str());
    const std::string text_doc =
        "The text form, such as\n\"" + std::string(kind_example(K)) + "\".";
    cls.def(
        "__str__", [](const H& self) { return additional_text(K, self); }, text_doc.c_str());
    cls.def(
        "__repr__", [](const H& self) { return additional_text(K, self); }, text_doc.c_str());
}

// ---------------------------------------------------------------- AcquisitionCondition

inline constexpr const char* kConditionClass = "AcquisitionCondition";

// The seven plain fields in the order of the properties, the hash and the equality.
inline constexpr std::array<const char*, 7> kConditionFields = {
    "ms_level",
    "polarity",
    "collision_energy",
    "precursor_value",
    "original_measured_spectrum_type",
    "precursor_range",
    "mass_range",
};

struct ConditionHandle {
    std::shared_ptr<const analysis::Condition> core;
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
    [[nodiscard]] py::list build_list() const {
        py::list out;
        auto* record = scan_record ? &scan_record.cast<TripleQScanConditionHandle&>() : nullptr;
        for (const auto& c : core->additional_conditions) {
            out.append(make_additional(c, analysis::is_scan_kind(c.kind) ? record : nullptr));
        }
        return out;
    }
    py::object list() {
        if (!additional) {
            additional = build_list();
            if (list_made) {
                ++*list_made;
            }
        }
        return additional;
    }
    // The list if it was made, else the same conditions as temporary objects.
    [[nodiscard]] py::object current_list() const { return additional ? additional : build_list(); }
};

using ConditionClass = py::class_<ConditionHandle, std::shared_ptr<ConditionHandle>>;

// A condition of the core value `core` whose ranges are the given objects (the source record's
// own, or new ones).
inline std::shared_ptr<ConditionHandle> make_condition(
    std::shared_ptr<const analysis::Condition> core, py::object precursor_range,
    py::object mass_range, py::object scan_record = py::object()) {
    auto self = std::make_shared<ConditionHandle>();
    const analysis::Condition& c = *core;
    self->fields = {
        to_py(c.ms_level),
        optional_enum_member(format::kPolarityTypes, c.polarity),
        to_py(c.collision_energy),
        to_py(c.precursor_value),
        optional_enum_member(format::kSpectrumTypes, c.original_measured_spectrum_type),
        std::move(precursor_range),
        std::move(mass_range),
    };
    self->scan_record = std::move(scan_record);
    self->core = std::move(core);
    return self;
}

// A stand-in object of a core value that belongs to no record.
inline std::shared_ptr<ConditionHandle> make_condition(
    std::shared_ptr<const analysis::Condition> core) {
    py::object precursor = optional_value_range(core->precursor_range);
    py::object mass = optional_value_range(core->mass_range);
    return make_condition(std::move(core), std::move(precursor), std::move(mass));
}

// From a stored condition record and the core condition record linked to it.
inline std::shared_ptr<ConditionHandle> condition_from_record(AcquisitionConditionHandle& record) {
    auto core =
        std::make_shared<analysis::Condition>(analysis::condition_from_stored(*record.core));
    py::object mass = py::none();
    py::object scan;
    if (!record.internal_acquisition_core_condition.is_none()) {
        auto& linked =
            record.internal_acquisition_core_condition.cast<AcquisitionCoreConditionHandle&>();
        mass = linked.mass();
        if (linked.core->triple_q_scan_condition) {
            scan = linked.triple_q();
        }
    }
    return make_condition(std::move(core), record.precursor(), std::move(mass), std::move(scan));
}

// From one spectrum's description.
inline std::shared_ptr<ConditionHandle> condition_from_description(
    SpectrumDescriptionHandle& description) {
    auto core =
        std::make_shared<analysis::Condition>(analysis::condition_from_spectrum(*description.core));
    return make_condition(std::move(core), description.precursor(), description.mass());
}

// The AcquisitionCondition type object, looked up once.
inline PyTypeObject* condition_type() {
    static PyTypeObject* const type =
        reinterpret_cast<PyTypeObject*>(py::type::of<ConditionHandle>().ptr());
    return type;
}

// Our own condition whose equality the core can decide: the exact class, list not made.
inline ConditionHandle* plain_condition(const py::handle& obj, PyTypeObject* condition_type) {
    if (Py_TYPE(obj.ptr()) != condition_type) {
        return nullptr;
    }
    // The exact class holds one C++ value, reached without the registry's look-up by type
    // name (this runs for every condition of every search).
    auto* value = reinterpret_cast<py::detail::instance*>(obj.ptr())
                      ->get_value_and_holder()
                      .value_ptr<ConditionHandle>();
    auto& handle = value != nullptr ? *value : obj.cast<ConditionHandle&>();
    return handle.has_list() ? nullptr : &handle;
}

// A condition compared with itself: its additional conditions are one list, equal element by
// element through identity, so only the plain fields can differ (a NaN). None, ints and floats,
// most of the fields, are answered without the interpreter's comparison.
inline bool equal_to_itself(const ConditionHandle& self) {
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

inline bool condition_equal(ConditionHandle& self, const py::object& other) {
    if (!py::isinstance<ConditionHandle>(other)) {
        return false;
    }
    auto& o = other.cast<ConditionHandle&>();
    if (&self == &o) {
        return equal_to_itself(self);
    }
    if (!self.has_list() && !o.has_list()) {
        return analysis::equal(*self.core, *o.core);
    }
    for (std::size_t i = 0; i < self.fields.size(); ++i) {
        if (differ(self.fields[i], o.fields[i])) {
            return false;
        }
    }
    return !differ(self.current_list(), o.current_list());
}

inline py::object condition_hash(const ConditionHandle& self) {
    HashFold fold;
    for (const py::object& field : self.fields) {
        fold_hash_of(fold, field);
    }
    fold_hash_of(fold, checked(PySequence_Tuple(self.current_list().ptr())));
    return folded(fold);
}

inline std::string condition_text(const ConditionHandle& self) {
    const analysis::Condition& c = *self.core;
    std::string out = "MS" + text_of(self.fields[0]);
    if (c.polarity) {
        switch (*c.polarity) {
            case 1:
                out += "+";
                break;
            case 2:
                out += "-";
                break;
            case 3:
                out += "+/-";
                break;
            default:
                break;
        }
    }
    const std::pair<const char*, std::size_t> pieces[] = {
        {", [Mass Range] ", 6},
        {", [Collision Energy] ", 2},
        {", [Precursor Value] ", 3},
        {", [Precursor Range] ", 5},
    };
    for (const auto& [label, field] : pieces) {
        if (!self.fields[field].is_none()) {
            out += label;
            out += text_of(self.fields[field]);
        }
    }
    if (c.original_measured_spectrum_type == 2) {
        out += ", [Original Measured Spectrum Type] Profile";
    } else if (c.original_measured_spectrum_type == 1) {
        out += ", [Original Measured Spectrum Type] Centroid";
    }
    for (const py::handle item : self.current_list()) {
        out += "; ";
        out += text_of(item);
    }
    return out;
}

inline constexpr const char* kConditionDoc =
    R"doc(One scan condition of a qualitative analysis.

MS level, polarity, collision energy, precursor m/z and range, scanned m/z range, the
spectrum type the data were measured in, and the vendor-specific and triple-quadrupole
scan conditions. Found in QualAnalysis.unique_acquisition_conditions and
Spectrum.acquisition_condition; the class cannot be called (it raises
Exception("Inaccessible due to protection level")). Equal conditions select the same
spectra: == compares every field, the additional conditions included, and hash() agrees
with it. Values are read-only.)doc";

// The property types and help texts, in the order of kConditionFields.
inline constexpr std::array<FieldDoc, 7> kConditionFieldDocs{{
    {"int",
     "The MS level: 1 for a full scan, 2 for a scan of fragments, and so on; 1 when\n"
     "the file stores none."},
    {"vesk_data_access.common.PolarityTypes",
     "The ion polarity; PolarityTypes.NA when the file stores none."},
    {"float | None", "The collision energy, or None when the file stores none."},
    {"float | None", "The precursor m/z, or None when the file stores none."},
    {"vesk_data_access.common.SpectrumTypes",
     "The spectrum type the data were measured in: from the function's stored conditions\n"
     "their stored type (NA when none); from the spectra themselves UNKNOWN, PROFILE or\n"
     "CENTROID."},
    {"vesk_data_access.common.ValueRange | None",
     "The precursor m/z range, or None when the file stores none."},
    {"vesk_data_access.common.ValueRange | None",
     "The scanned m/z range, or None when the file stores none."},
}};

inline constexpr const char* kAdditionalConditionsType =
    "list[vesk_data_access.qual.AgilentMassHunterCondition | "
    "vesk_data_access.qual.SCIEXAnalystCondition | "
    "vesk_data_access.qual.ShimadzuIoModuleCondition | "
    "vesk_data_access.qual.ThermoFisherRawFileReaderCondition | "
    "vesk_data_access.qual.WatersMassLynxCondition | "
    "vesk_data_access.qual.PrecursorIonScanCondition | "
    "vesk_data_access.qual.ProductIonScanCondition | "
    "vesk_data_access.qual.NeutralLossScanCondition | "
    "vesk_data_access.qual.NeutralGainScanCondition]";

inline void define_acquisition_condition(py::module_& m) {
    using H = ConditionHandle;
    const char* name = kConditionClass;
    ConditionClass cls(m, name, kConditionDoc);
    add_construction_guard(cls);
    def_classmethod(
        cls, mangled(name, "create_instance"),
        [](const py::object& /*cls*/, const py::object& argument) {
            if (py::isinstance<AcquisitionConditionHandle>(argument)) {
                return condition_from_record(argument.cast<AcquisitionConditionHandle&>());
            }
            if (py::isinstance<SpectrumDescriptionHandle>(argument)) {
                return condition_from_description(argument.cast<SpectrumDescriptionHandle&>());
            }
            // Any other argument fills nothing: every field None, no additional condition.
            return make_condition(std::make_shared<analysis::Condition>(), py::none(), py::none());
        },
        py::arg("argument"));
    for (std::size_t i = 0; i < kConditionFields.size(); ++i) {
        auto get = [i](const H& self) { return self.fields[i]; };
        def_readonly(cls, kConditionFields[i], get, kConditionFieldDocs[i].type,
                     kConditionFieldDocs[i].doc);
        def_instance_field(cls, name, kConditionFields[i], get);
    }
    def_readonly(
        cls, "additional_conditions", [](H& self) { return self.list(); },
        kAdditionalConditionsType,
        "The vendor-specific condition, if any, then the triple-quadrupole scan condition, if\n"
        "any: the condition's own list, made when first asked for.");
    def_instance_field(cls, name, "additional_conditions", [](H& self) { return self.list(); });
    const std::string hash_doc =
        std::string("A hash of the seven values and the additional conditions, agreeing with ==.") +
        "\n\n" + kFoldedHash;
    cls.def(
        "__hash__", [](const H& self) -> Typed<"int"> { return condition_hash(self); },
        hash_doc.c_str());
    cls.def(
        "__eq__",
        [](H& self, const Typed<"object">& other) { return condition_equal(self, other); },
        py::arg("other"),
        "True when other is an AcquisitionCondition with equal values and equal additional\n"
        "conditions (in the same order); False for any other object.");
    constexpr const char* kText =
        "The text form, such as \"MS2+, [Mass Range] 50.00000 to 1000.00000, [Collision Energy]\n"
        "25.0, [Precursor Value] 500.25, [Original Measured Spectrum Type] Centroid\", then \"; "
        "\"\n"
        "and the text of each additional condition.";
    cls.def(
        "__str__", [](const H& self) { return condition_text(self); }, kText);
    cls.def(
        "__repr__", [](const H& self) { return condition_text(self); }, kText);
}

// The ten classes, in the module's order.
inline void define_conditions(py::module_& m) {
    define_acquisition_condition(m);
    define_additional<AdditionalKind::AgilentMassHunter>(m);
    define_additional<AdditionalKind::SciexAnalyst>(m);
    define_additional<AdditionalKind::ShimadzuIoModule>(m);
    define_additional<AdditionalKind::ThermoFisherRawFileReader>(m);
    define_additional<AdditionalKind::WatersMassLynx>(m);
    define_additional<AdditionalKind::PrecursorIonScan>(m);
    define_additional<AdditionalKind::ProductIonScan>(m);
    define_additional<AdditionalKind::NeutralLossScan>(m);
    define_additional<AdditionalKind::NeutralGainScan>(m);
}

}  // namespace vesk::bindings::qual
