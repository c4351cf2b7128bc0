// AcquisitionCondition: one scan condition of a qualitative analysis (conditions.hpp says how
// it holds its values).
#include <pybind11/pybind11.h>

#include <array>
#include <cstdint>
#include <memory>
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
#include "vesk_data_access/qual/conditions.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace vesk::bindings::qual {

// Exposes one scan condition to Python as a read-only object that pairs a shared core value with
// seven ready-made Python field objects. The make functions fill a handle from a core value, a
// stored record or a spectrum description, and the properties then hand out those same objects.
// The list of additional conditions is built from the core on demand and kept only once Python
// asks for it. Equality, hash and text read that kept list when there is one, otherwise a
// temporary one or the core itself. The define function registers the class and its members on the
// module.
py::list AcquisitionConditionHandle::build_list() const {
    py::list out;
    // The pointer borrows from scan_record, which this handle keeps alive. An empty scan_record
    // gives nullptr, and kinds that are not scan kinds get nullptr in either case.
    auto* record = scan_record ? &scan_record.cast<TripleQScanConditionHandle&>() : nullptr;
    for (const auto& c : core->additional_conditions) {
        out.append(make_additional(c, analysis::is_scan_kind(c.kind) ? record : nullptr));
    }
    return out;
}

// Builds the list on the first call and returns that same list object afterwards, so changes a
// caller makes to it stay visible here and in equality, hash and text.
py::object AcquisitionConditionHandle::list() {
    if (!additional) {
        additional = build_list();
        // The counter goes up once per condition, and only after the list is stored: if building
        // throws, additional stays empty, nothing is counted and the next call tries again.
        if (list_made) {
            ++*list_made;
        }
    }
    return additional;
}

// Gives the kept list, or a temporary one that is neither stored nor counted. This lets hash and
// text run on a const handle without marking the list as made.
py::object AcquisitionConditionHandle::current_list() const {
    return additional ? additional : build_list();
}

namespace {

constexpr const char* kConditionClass = "AcquisitionCondition";

// The seven plain fields in the order of the properties, the hash and the equality.
constexpr std::array<const char*, 7> kConditionFields = {
    "ms_level",
    "polarity",
    "collision_energy",
    "precursor_value",
    "original_measured_spectrum_type",
    "precursor_range",
    "mass_range",
};

using ConditionClass =
    py::class_<AcquisitionConditionHandle, std::shared_ptr<AcquisitionConditionHandle>>;

// A condition of the core value `core` whose ranges are the given objects (the source record's
// own, or new ones).
std::shared_ptr<AcquisitionConditionHandle> make_condition(
    std::shared_ptr<const analysis::AcquisitionCondition> core, py::object precursor_range,
    py::object mass_range, py::object scan_record = py::object()) {
    auto self = std::make_shared<AcquisitionConditionHandle>();
    const analysis::AcquisitionCondition& c = *core;
    // Positions matter here: they must match kConditionFields, and condition_text picks fields by
    // number (0 for the MS level, 6 for the mass range).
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
    // The reference c stays valid after this move, because only ownership passes to the handle;
    // the core value itself does not move.
    self->core = std::move(core);
    return self;
}

}  // namespace

std::shared_ptr<AcquisitionConditionHandle> make_condition(
    std::shared_ptr<const analysis::AcquisitionCondition> core) {
    // Both ranges are read in their own statements before core is moved. Inside the call below,
    // argument order is unspecified, so core could already be empty when it is read.
    py::object precursor = optional_value_range(core->precursor_range);
    py::object mass = optional_value_range(core->mass_range);
    return make_condition(std::move(core), std::move(precursor), std::move(mass));
}

std::shared_ptr<AcquisitionConditionHandle> condition_from_record(
    InternalAcquisitionConditionHandle& record) {
    auto core = std::make_shared<analysis::AcquisitionCondition>(
        analysis::condition_from_stored(*record.core));
    // A record with no linked core condition keeps a mass range of None. The scan object stays a
    // null object, not Python None, because build_list tests it for null before casting.
    py::object mass = py::none();
    py::object scan;
    if (!record.internal_acquisition_core_condition.is_none()) {
        auto& linked = record.internal_acquisition_core_condition
                           .cast<InternalAcquisitionCoreConditionHandle&>();
        mass = linked.mass();
        // The scan record is fetched only if the linked core has one, so build_list never has to
        // cast a placeholder.
        if (linked.core->triple_q_scan_condition) {
            scan = linked.triple_q();
        }
    }
    return make_condition(std::move(core), record.precursor(), std::move(mass), std::move(scan));
}

std::shared_ptr<AcquisitionConditionHandle> condition_from_description(
    InternalSpectrumDescriptionHandle& description) {
    // No scan record is passed on this path, so build_list gives every additional condition a null
    // record.
    auto core = std::make_shared<analysis::AcquisitionCondition>(
        analysis::condition_from_spectrum(*description.core));
    return make_condition(std::move(core), description.precursor(), description.mass());
}

PyTypeObject* condition_type() {
    // Looked up once and then reused. py::type::of throws for an unregistered class, so
    // define_acquisition_condition must run before the first call. The pointer is borrowed, with
    // no reference held for the caller.
    static PyTypeObject* const type =
        reinterpret_cast<PyTypeObject*>(py::type::of<AcquisitionConditionHandle>().ptr());
    return type;
}

namespace {

// Compares in three steps: the same handle, then core values alone, then the Python objects. An
// object of another class gives false, not an error.
bool condition_equal(AcquisitionConditionHandle& self, const py::object& other) {
    if (!py::isinstance<AcquisitionConditionHandle>(other)) {
        return false;
    }
    auto& o = other.cast<AcquisitionConditionHandle&>();
    if (&self == &o) {
        return equal_to_itself(self);
    }
    // With no list made on either side, no caller can have altered one, so the core values decide
    // and no Python list is built.
    if (!self.has_list() && !o.has_list()) {
        return analysis::equal(*self.core, *o.core);
    }
    for (std::size_t i = 0; i < self.fields.size(); ++i) {
        if (differ(self.fields[i], o.fields[i])) {
            return false;
        }
    }
    // Once either side has a list, its present content counts, so a kept list is compared with the
    // other side's kept or temporary one.
    return !differ(self.current_list(), o.current_list());
}

// Folds eight hashes: the seven fields in order, then the additional conditions.
py::object condition_hash(const AcquisitionConditionHandle& self) {
    HashFold fold;
    for (const py::object& field : self.fields) {
        fold_hash_of(fold, field);
    }
    // Python lists cannot be hashed, so the items are copied into a tuple first. The result
    // follows the list's content at the time of the call.
    fold_hash_of(fold, checked(PySequence_Tuple(self.current_list().ptr())));
    return folded(fold);
}

std::string condition_text(const AcquisitionConditionHandle& self) {
    const analysis::AcquisitionCondition& c = *self.core;
    std::string out = "MS" + text_of(self.fields[0]);
    if (c.polarity) {
        // Codes 1, 2 and 3 add a sign and others add nothing: MS level 1 with polarity 3 starts
        // the text as "MS1+/-".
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
    // Each number is a position in fields. The text order differs from the property order: the
    // mass range, at position 6, is printed first.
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
    // Only codes 2 and 1 are printed; any other value leaves this part out.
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

constexpr const char* kConditionDoc =
    R"doc(One scan condition of a qualitative analysis.

MS level, polarity, collision energy, precursor m/z and range, scanned m/z range, the
spectrum type the data were measured in, and the vendor-specific and triple-quadrupole
scan conditions. Found in QualAnalysis.unique_acquisition_conditions and
Spectrum.acquisition_condition; the class cannot be called (it raises
Exception("Inaccessible due to protection level")). Equal conditions select the same
spectra: == compares every field, the additional conditions included, and hash() agrees
with it. Values are read-only.)doc";

// The property types and help texts, in the order of kConditionFields.
constexpr std::array<FieldDoc, 7> kConditionFieldDocs{{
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

// The adjacent literals join into one string with nothing between them, so each piece but the last
// must carry its own " | ".
constexpr const char* kAdditionalConditionsType =
    "list[vesk_data_access.qual.AgilentMassHunterCondition | "
    "vesk_data_access.qual.SCIEXAnalystCondition | "
    "vesk_data_access.qual.ShimadzuIoModuleCondition | "
    "vesk_data_access.qual.ThermoFisherRawFileReaderCondition | "
    "vesk_data_access.qual.WatersMassLynxCondition | "
    "vesk_data_access.qual.PrecursorIonScanCondition | "
    "vesk_data_access.qual.ProductIonScanCondition | "
    "vesk_data_access.qual.NeutralLossScanCondition | "
    "vesk_data_access.qual.NeutralGainScanCondition]";

}  // namespace

void define_acquisition_condition(py::module_& m) {
    using H = AcquisitionConditionHandle;
    const char* name = kConditionClass;
    ConditionClass cls(m, name, kConditionDoc);
    add_construction_guard(cls);
    // Picks the builder by the argument's class. Each branch returns the same shared_ptr type, as
    // the lambda's deduced return type requires.
    def_classmethod(
        cls, mangled(name, "create_instance"),
        [](const py::object& /*cls*/, const py::object& argument) {
            if (py::isinstance<InternalAcquisitionConditionHandle>(argument)) {
                return condition_from_record(argument.cast<InternalAcquisitionConditionHandle&>());
            }
            if (py::isinstance<InternalSpectrumDescriptionHandle>(argument)) {
                return condition_from_description(
                    argument.cast<InternalSpectrumDescriptionHandle&>());
            }
            // Any other argument fills nothing: every field None, no additional condition.
            return make_condition(std::make_shared<analysis::AcquisitionCondition>(), py::none(),
                                  py::none());
        },
        py::arg("argument"));
    // Names, help texts and fields are matched by index alone. A std::array accepts too few
    // initializers, so a forgotten entry would compile and leave a null name or text.
    for (std::size_t i = 0; i < kConditionFields.size(); ++i) {
        // The index is captured by value because the getter outlives the loop. It returns the
        // stored object itself, so repeated reads give the same Python object.
        auto get = [i](const H& self) { return self.fields[i]; };
        def_readonly(cls, kConditionFields[i], get, kConditionFieldDocs[i].type,
                     kConditionFieldDocs[i].doc);
        def_instance_field(cls, name, kConditionFields[i], get);
    }
    // Unlike the getters above, this one takes a non-const handle, since the first read stores the
    // list.
    def_readonly(
        cls, "additional_conditions", [](H& self) { return self.list(); },
        kAdditionalConditionsType,
        "The vendor-specific condition, if any, then the triple-quadrupole scan condition, if\n"
        "any: the condition's own list, made when first asked for.");
    def_instance_field(cls, name, "additional_conditions", [](H& self) { return self.list(); });
    const std::string hash_doc =
        std::string("A hash of the seven values and the additional conditions, agreeing with ==.") +
        "\n\n" + kFoldedHash;
    // pybind11 sets __hash__ to None when a class gets __eq__ without having its own __hash__;
    // defining the hash first keeps that from applying. It also copies the help text, so the local
    // string may end with this function.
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

}  // namespace vesk::bindings::qual
