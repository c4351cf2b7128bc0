// The nine additional conditions of an AcquisitionCondition: five vendor-specific classes and
// four triple-quadrupole scan conditions, each a table row (kind_spec) read by one template.
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/acquisition_condition.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"
#include "bindings/signature.hpp"
#include "vesk_data_access/qual/conditions.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace vesk::bindings::qual {
namespace {

using analysis::AdditionalKind;

// A voltage as the conditions show it: str() of the value without a final ".0".
std::string voltage_text(const py::handle& value) {
    // For example 20.0 gives "20.0" and then "20", while 12.5 stays "12.5". Only the text is cut:
    // the field itself keeps its Python value.
    std::string text = text_of(value);
    // The length test comes first because size() is unsigned: for a text shorter than two
    // characters, size() - 2 would wrap round and compare() would throw.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ".0") == 0) {
        text.resize(text.size() - 2);
    }
    return text;
}

// Where a field of an additional condition comes from in the core value.
enum class Source : std::uint8_t { Number, Voltage, ScanFilter, Mz, Q1, Q3 };
// Only the vendor branch of additional_text reads this. Scan classes print their m/z through
// text_of alone, so 98.0 keeps its ".0" there.
enum class Shown : std::uint8_t { Plain, Voltage };

// The index of a field in KindSpec::fields is also its index in AdditionalConditionHandle::fields
// and KindDoc::fields, so a field that moves in one table has to move in the other.
struct FieldSpec {
    const char* name;   // property and private field
    const char* label;  // text piece in front of the value
    Source source;
    Shown shown;
    // Equality and hash read this same flag, which keeps them in step: objects that compare equal
    // must also hash equal. The help texts for both are built from it too.
    bool hashed;
};

// Adding a field to a class means a new entry here, a higher field_count and a matching FieldDoc.
// The factories choose the value by the field's source, not by its name.
struct KindSpec {
    const char* class_name;
    // Vendor classes: the text without values; the present fields follow after ": ", joined
    // by ", ". Scan classes: every field is always shown, its label carrying the separator.
    const char* base;
    // Selects the branch in additional_text. It has to agree with is_scan_kind, which selects the
    // factory at compile time in define_additional.
    bool scan;
    // Entries of fields past this count are zero-initialised, with null name and label pointers,
    // so loops over the fields must stop here and not at the array's size.
    int field_count;
    std::array<FieldSpec, 3> fields;
};

// The kind's numeric value is the row number, so the rows must stand in the order of the
// AdditionalKind enumerators. The same holds for kind_doc and kind_example.
const KindSpec& kind_spec(AdditionalKind kind) {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference and the pointers in it.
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
    // operator[] does no range check: the kind has to be one of the nine that have a row.
    return specs[static_cast<std::size_t>(kind)];
}

// What help() says of each class and its fields, in the order of kind_spec.
struct KindDoc {
    const char* doc;
    // Filled only up to the field_count of the same kind in kind_spec. The rest stay empty and are
    // not read.
    std::array<FieldDoc, 3> fields;
};

// Shared by the precursor-ion, neutral-loss and neutral-gain rows, the ones whose fields include
// q1_range.
constexpr FieldDoc kQ1RangeDoc = {
    "vesk_data_access.common.ValueRange | None",
    "The first quadrupole's m/z range, or None when the file stores none."};
// Shared by the product-ion, neutral-loss and neutral-gain rows, the ones whose fields include
// q3_range.
constexpr FieldDoc kQ3RangeDoc = {
    "vesk_data_access.common.ValueRange | None",
    "The third quadrupole's m/z range, or None when the file stores none."};

const KindDoc& kind_doc(AdditionalKind kind) {
    // define_additional pairs entry i of a row with field i of the same kind's KindSpec. Swapping
    // two entries would still compile but would put the wrong type and text on the properties.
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

// A text form of each class, for its help text.
const char* kind_example(AdditionalKind kind) {
    // These are literals, not produced by additional_text, so a changed label or separator has to
    // be repeated here. The ranges fit their offsets: with a loss of 98, Q1 100 to 800 pairs with
    // Q3 2 to 702; with a gain of 44, it pairs with 144 to 844.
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
std::string additional_class_doc(AdditionalKind kind) {
    // The first operand is made a std::string so that + joins text; two plain character pointers
    // could not be added.
    return std::string(kind_doc(kind).doc) +
           "\n\nFound in AcquisitionCondition.additional_conditions; the class cannot be called "
           "(it\nraises Exception(\"Inaccessible due to protection level\")). Values are "
           "read-only.";
}

// The Python values of one additional condition's fields, in field order (None when unfilled).
// Text, hash and equality work on them, as the Python values they are.
struct AdditionalConditionHandle {
    // Starting from None rather than from null handles means a field that no factory fills is
    // still a valid Python object for the getters, text, hash and equality.
    std::array<py::object, 3> fields{py::none(), py::none(), py::none()};
};

// One C++ type per Python class, as pybind11 registers classes by type.
template <AdditionalKind K>
struct AdditionalHandle : AdditionalConditionHandle {};

// The shared_ptr holder matches what the factories and make_additional_of return, so Python shares
// ownership of the handle without copying it.
template <AdditionalKind K>
using AdditionalClass = py::class_<AdditionalHandle<K>, std::shared_ptr<AdditionalHandle<K>>>;

// With experiment_index 1 and dp 80.0 the text is "SCIEX|Analyst: [Experiment Index] 1, [DP] 80";
// with the index None it is "SCIEX|Analyst: [DP] 80"; with both None only "SCIEX|Analyst" remains.
std::string additional_text(AdditionalKind kind, const AdditionalConditionHandle& self) {
    const KindSpec& spec = kind_spec(kind);
    std::string out;
    // No None test here: a field without a value still prints its label and the text of None. The
    // second and third labels begin with ", ", so skipping a field would upset the separators.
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
        // Skipped before anything is appended, so an absent field leaves neither a label nor a
        // stray separator.
        if (value.is_none()) {
            continue;
        }
        // A scan filter counts only when it is not the empty string.
        if (f.source == Source::ScanFilter && PyUnicode_Check(value.ptr()) &&
            PyUnicode_GetLength(value.ptr()) == 0) {
            // Only the text leaves the empty filter out; the scan_filter property still returns
            // the empty string, not None. The type check goes first because PyUnicode_GetLength
            // reports an error for an object that is not a str.
            continue;
        }
        // The flag, not i == 0, decides the separator, since the first field may have been
        // skipped: ": " belongs in front of the first field shown, whichever that is.
        out += first ? ": " : ", ";
        first = false;
        out += f.label;
        out += f.shown == Shown::Voltage ? voltage_text(value) : text_of(value);
    }
    return out;
}

// Folds the hashed fields in table order. For ThermoFisherRawFileReaderCondition that is sid
// alone, so two conditions that differ only in their scan filter get the same hash.
py::object additional_hash(AdditionalKind kind, const AdditionalConditionHandle& self) {
    const KindSpec& spec = kind_spec(kind);
    HashFold fold;
    for (int i = 0; i < spec.field_count; ++i) {
        if (spec.fields[i].hashed) {
            fold_hash_of(fold, self.fields[i]);
        }
    }
    return folded(fold);
}

// The parameters are of the common base type, so nothing here tells two classes apart. The caller
// has to make sure that both objects belong to the class of this kind, as __eq__ does.
bool additional_equal(AdditionalKind kind, const AdditionalConditionHandle& a,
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
py::object field_value(const analysis::AdditionalCondition& c, Source source,
                       TripleQScanConditionHandle* record) {
    // The record matters only to the two ranges; number, voltage, filter and m/z come from the
    // core value even when a record is given. Without a record, the ranges are made from the core
    // value too.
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
    // Reached only for a value outside the enumerators, as every Source has a case that returns.
    return py::none();
}

// The kind is a template parameter because the C++ handle type decides which Python class the
// result gets; a kind known only at run time goes through make_additional.
template <AdditionalKind K>
py::object make_additional_of(const analysis::AdditionalCondition& c,
                              TripleQScanConditionHandle* record) {
    auto handle = std::make_shared<AdditionalHandle<K>>();
    const KindSpec& spec = kind_spec(K);
    for (int i = 0; i < spec.field_count; ++i) {
        handle->fields[i] = field_value(c, spec.fields[i].source, record);
    }
    // The cast needs the Python class to be registered already, so define_additional<K> must have
    // run before the first condition is made.
    return py::cast(handle);
}

}  // namespace

// Turns the run-time kind into the template argument. The record may be null, and for vendor kinds
// it has no effect, since none of their fields has a range as its source. A new kind needs a case
// here, a row in each of the three tables and a call in define_additional_conditions.
py::object make_additional(const analysis::AdditionalCondition& c,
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

namespace {

// `__create_instance(argument)` of a vendor class: a VendorSpecificAdditionalCondition record
// gives its fields; for the classes that also take a spectrum's cone voltage, a float (or an
// instance of a float subclass) fills the voltage field; anything else leaves every field None.
template <AdditionalKind K>
std::shared_ptr<AdditionalHandle<K>> vendor_factory(const py::object& argument,
                                                    bool takes_voltage) {
    // All fields start as None, so whatever the loop below does not assign stays None.
    auto self = std::make_shared<AdditionalHandle<K>>();
    const KindSpec& spec = kind_spec(K);
    VendorSpecificAdditionalConditionHandle* record = nullptr;
    // Without the voltage option the argument has to be a record, and handle_or_missing deals with
    // anything else. It returns a reference, so record is not null after this branch.
    if (!takes_voltage) {
        record = &handle_or_missing<VendorSpecificAdditionalConditionHandle>(
            argument, "VendorSpecificAdditionalCondition", "original_id");
    } else if (py::isinstance<VendorSpecificAdditionalConditionHandle>(argument)) {
        // A borrowed pointer into the Python object; the argument outlives the call, so it stays
        // valid through the loop.
        record = &argument.cast<VendorSpecificAdditionalConditionHandle&>();
    }
    for (int i = 0; i < spec.field_count; ++i) {
        const Source source = spec.fields[i].source;
        if (record != nullptr) {
            const auto& r = *record->core;
            // The record's cone_voltage serves every vendor voltage: fragmentor_voltage, dp and
            // sid as well as cone_voltage. The last branch takes whatever is neither number nor
            // voltage, which in the vendor rows is only the scan filter.
            self->fields[i] = source == Source::Number    ? to_py(r.original_id)
                              : source == Source::Voltage ? to_py(r.cone_voltage)
                                                          : to_py(r.scan_info_string);
        } else if (takes_voltage && source == Source::Voltage && PyFloat_Check(argument.ptr())) {
            // The object itself is stored, so an instance of a float subclass keeps its type.
            // Given 30.0, WatersMassLynxCondition has function_number None and reads
            // "Waters|MassLynx: [Cone Voltage] 30"; the int 30 fails PyFloat_Check and leaves both
            // fields None.
            self->fields[i] = argument;
        }
    }
    return self;
}

// `__create_instance(triple_q_scan_condition)` of a scan class: the record's target m/z and
// its own range objects.
template <AdditionalKind K>
std::shared_ptr<AdditionalHandle<K>> scan_factory(const py::object& argument) {
    // Unlike the vendor classes that accept a float, a scan class has no fallback: the argument
    // must yield a TripleQScanCondition record before a handle is made.
    auto& record = handle_or_missing<TripleQScanConditionHandle>(argument, "TripleQScanCondition",
                                                                 "target_mz");
    auto self = std::make_shared<AdditionalHandle<K>>();
    const KindSpec& spec = kind_spec(K);
    for (int i = 0; i < spec.field_count; ++i) {
        const Source source = spec.fields[i].source;
        // The class called gives target_mz its meaning: it becomes product_ion_mz in
        // PrecursorIonScanCondition and neutral_loss_mz in NeutralLossScanCondition. The last
        // branch stands for Q3 and relies on scan rows holding no source but Mz, Q1 and Q3.
        self->fields[i] = source == Source::Mz   ? to_py(record.core->target_mz)
                          : source == Source::Q1 ? record.q1()
                                                 : record.q3();
    }
    return self;
}

// Registers one Python class entirely from its table rows; only the choice of factory depends on
// the kind in code. pybind11 copies the help texts, so the strings built here may end with the
// function.
template <AdditionalKind K>
void define_additional(py::module_& m) {
    using H = AdditionalHandle<K>;
    const KindSpec& spec = kind_spec(K);
    const char* name = spec.class_name;
    const std::string class_doc = additional_class_doc(K);
    AdditionalClass<K> cls(m, name, class_doc.c_str());
    add_construction_guard(cls);
    // Decided at compile time, so each class instantiates only the factory it uses. The three
    // branches also differ in the keyword name of their argument.
    if constexpr (is_scan_kind(K)) {
        def_classmethod(
            cls, mangled(name, "create_instance"),
            [](const py::object& /*cls*/, const py::object& record) {
                return scan_factory<K>(record);
            },
            py::arg("triple_q_scan_condition"));
    } else if constexpr (K == AdditionalKind::SciexAnalyst ||
                         K == AdditionalKind::ShimadzuIoModule) {
        // These two classes do not take a bare cone voltage, although SCIEXAnalystCondition has a
        // voltage field: their dp comes from a record only.
        def_classmethod(
            cls, mangled(name, "create_instance"),
            [](const py::object& /*cls*/, const py::object& record) {
                return vendor_factory<K>(record, false);
            },
            py::arg("vendor_specific_additional_condition"));
    } else {
        // Left for AgilentMassHunter, ThermoFisherRawFileReader and WatersMassLynx, whose argument
        // may be a record or a spectrum's cone voltage, hence its neutral name.
        def_classmethod(
            cls, mangled(name, "create_instance"),
            [](const py::object& /*cls*/, const py::object& argument) {
                return vendor_factory<K>(argument, true);
            },
            py::arg("argument"));
    }
    std::string compared;  // the fields that equality and hash take, for their help texts
    for (int i = 0; i < spec.field_count; ++i) {
        // The index is captured by value because the getter lives on in the Python class after the
        // loop ends; a reference to i would dangle.
        auto get = [i](const H& self) { return self.fields[i]; };
        const FieldDoc& doc = kind_doc(K).fields[static_cast<std::size_t>(i)];
        def_readonly(cls, spec.fields[i].name, get, doc.type, doc.doc);
        // Uses the same getter as the property, so the private field and the property give the
        // same object.
        def_instance_field(cls, name, spec.fields[i].name, get);
        if (spec.fields[i].hashed) {
            // Gives "experiment_index, dp" for SCIEXAnalystCondition, but only "sid" for
            // ThermoFisherRawFileReaderCondition.
            compared += compared.empty() ? "" : ", ";
            compared += spec.fields[i].name;
        }
    }
    const std::string hash_doc = "A hash of " + compared + ", agreeing with ==.\n\n" + kFoldedHash;
    const std::string eq_doc = "True when other is of this class, with equal " + compared +
                               ";\nFalse for any other object.";
    // pybind11 sets __hash__ to None on a class that defines __eq__ alone, so this definition is
    // what lets the conditions serve as dict keys and set members.
    cls.def(
        "__hash__", [](const H& self) -> Typed<"int"> { return additional_hash(K, self); },
        hash_doc.c_str());
    cls.def(
        "__eq__",
        [](const H& self, const Typed<"object">& other) {
            // The isinstance test must come first: it guards the cast, which would throw for a
            // foreign object, and it keeps two condition classes unequal even when their field
            // values match. Taking a general object as parameter lets a comparison with None or a
            // number return False.
            return py::isinstance<H>(other) && additional_equal(K, self, other.cast<const H&>());
        },
        py::arg("other"), eq_doc.c_str());
    const std::string text_doc =
        "The text form, such as\n\"" + std::string(kind_example(K)) + "\".";
    cls.def(
        "__str__", [](const H& self) { return additional_text(K, self); }, text_doc.c_str());
    // Same text as __str__, so conditions inside a printed list, which Python shows by repr, stay
    // readable.
    cls.def(
        "__repr__", [](const H& self) { return additional_text(K, self); }, text_doc.c_str());
}

}  // namespace

// The nine classes, in the module's order.
void define_additional_conditions(py::module_& m) {
    // Each class may be registered only once, as pybind11 refuses a second registration of the
    // same C++ type.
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
