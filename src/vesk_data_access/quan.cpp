// vesk_data_access.quan: QuanAnalysis (one SRM or SIM chromatogram of a compound) and
// AnalogAnalysis (one detector trace). Each decodes its chromatogram in the core once, when it
// is made, and keeps that list; everything else comes from the function's quantitative
// description, which the measurement already read.
#include <pybind11/pybind11.h>

#include <memory>
#include <vector>

#include "bindings/description_fields.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "bindings/text_form.hpp"
#include "blocks/chromatogram.hpp"

namespace py = pybind11;
namespace vb = vesk::bindings;

namespace {

// The state both classes share: the function's index entry, the analysis's index within its
// kind, the file's reader and the decoded chromatogram.
struct ChromatogramAnalysis {
    // Held as a Python object and cast at each use. The description, the block position and the
    // reader are all reached through it, so it must be set before `read()` or `description()`
    // runs.
    py::object function_index;
    py::object index;
    py::object reader;
    // Holds no object until `read()` has run. `create_instance` calls `read()` before it returns,
    // so an analysis that reaches Python has its list.
    py::object chromatogram;

    // Looks the description up again on every call and keeps no copy. The reference is into the
    // object that the function description holds, so use it at once and do not store it.
    vb::QuanDescriptionHandle& description() const {
        auto& function = function_index.cast<vb::FunctionIndexHandle&>().description();
        constexpr const char* kFunction = "FunctionDescription";
        return vb::assigned_or_missing(function.quan_description, kFunction,
                                       vb::mangled(kFunction, "quan_description"))
            .cast<vb::QuanDescriptionHandle&>();
    }

    // Decodes the chromatogram block at the function's position.
    void read() {
        // Taken out of the Python object first, so the lambda captures a plain integer and touches
        // no Python object while it works on the reader.
        const std::int64_t position = function_index.cast<vb::FunctionIndexHandle&>().position;
        std::vector<vesk::Point> points = vb::with_reader(
            reader.cast<vb::QepFileReaderHandle&>(), [position](vesk::format::TaggedReader& r) {
                return vesk::blocks::read_chromatogram_at(r, position);
            });
        // Reached only when the decoding succeeded: if it throws, the former list stays. A second
        // call puts a new list in place of the old one and leaves the old one, which callers may
        // still hold, unchanged.
        chromatogram = vb::chromatogram_points(points);
    }
};

// Two separate types although neither adds a member: pybind11 ties one Python class to one C++
// type, and the text functions and property lambdas pick their class by it.
struct QuanAnalysisHandle : ChromatogramAnalysis {};
struct AnalogAnalysisHandle : ChromatogramAnalysis {};

// What the help texts of the two classes say differently.
struct AnalysisDoc {
    // The help text of the class itself.
    const char* cls;
    // The help text of the `index` property.
    const char* index;
    // One text for both `__str__` and `__repr__`, which share a function.
    const char* text;
};

// The last text shows the forms that `quan_text` writes; change the two together.
constexpr AnalysisDoc kQuanDoc = {
    R"doc(One quantitative function: the stored SRM or SIM chromatogram of a compound.

An SRM (selected reaction monitoring) chromatogram follows one transition, from the
first quadrupole's m/z (q1) to the third's (q3); a SIM (selected ion monitoring) one
follows one m/z (extract_value, within extract_tolerance). Got from
Measurement.get_quan_analysis(); the class cannot be called (it raises
Exception("Inaccessible due to protection level")). The chromatogram is decoded when the
analysis is made: everything answers from memory, also after the file is closed.)doc",
    "The index given to Measurement.get_quan_analysis().",
    "The text form: \"[3] SRM, Caffeine, 195.1 > 138.0\" for an SRM analysis; otherwise\n"
    "\"[0] SIM, Caffeine, 195.0877 +/- 0.5\", the value and its tolerance only when stored.",
};

constexpr AnalysisDoc kAnalogDoc = {
    R"doc(One analog function: the stored trace of a detector other than the mass spectrometer.

Such as a UV channel or a pump's pressure. Got from Measurement.get_analog_analysis(); the
class cannot be called (it raises Exception("Inaccessible due to protection level")).
The trace is decoded when the analysis is made: everything answers from memory, also
after the file is closed.)doc",
    "The index given to Measurement.get_analog_analysis().",
    "The text form: \"[4] UV 254 nm\", the index and the description (None when stored\n"
    "none).",
};

// The guard, the factory, `__read`, the private fields and the two properties of the
// analysis itself (`index`, `chromatogram_points`).
template <typename H>
vb::HandleClass<H> define_analysis(py::module_& m, const char* name, const AnalysisDoc& doc) {
    vb::HandleClass<H> cls(m, name, doc.cls);
    vb::add_construction_guard(cls);
    // Builds the object in C++ and fills it before Python sees it, which is how an analysis comes
    // into being although the class itself cannot be called.
    vb::def_classmethod(
        cls, vb::mangled(name, "create_instance"),
        [](const py::object& /*cls*/, const py::object& function_index, const py::object& index) {
            auto self = std::make_shared<H>();
            self->function_index = function_index;
            self->index = index;
            // The reader is taken from the index entry once, here; later reads use this reference.
            self->reader = function_index.cast<vb::FunctionIndexHandle&>().reader;
            // Must come last, since it needs both the function index and the reader. When it
            // throws, `self` is dropped and the caller gets the exception instead of a half-filled
            // analysis.
            self->read();
            return self;
        },
        py::arg("function_index"), py::arg("index"));
    cls.def(vb::mangled(name, "read").c_str(), [](H& self) { self.read(); });
    vb::def_private_field(cls, name, "function_index", [](H& s) { return s.function_index; });
    vb::def_private_field(cls, name, "index", [](H& s) { return s.index; });
    vb::def_private_field(cls, name, "reader", [](H& s) { return s.reader; });
    vb::def_private_field(cls, name, "chromatogram", [](H& s) { return s.chromatogram; });
    vb::def_readonly(
        cls, "index", [](H& s) { return s.index; }, "int", doc.index);
    // Hands out the kept Python list itself, not a copy, so a change a caller makes to it shows up
    // in later calls too.
    vb::def_readonly(
        cls, "chromatogram_points", [](H& s) { return s.chromatogram; },
        "list[vesk_data_access.common.ChromatogramPoint]",
        "The stored chromatogram (retention time in minutes, intensity), in stored order: the\n"
        "same list on every call.");
    return cls;
}

// Kept apart from `define_analysis` because the text function takes the concrete handle type and
// differs between the two classes.
template <typename H>
void def_text_form(vb::HandleClass<H>& cls, py::str (*text)(H&), const AnalysisDoc& doc) {
    cls.def("__str__", text, doc.text);
    cls.def("__repr__", text, doc.text);
}

// "[3] SRM, Caffeine, 195.1 > 138.0"; every other type takes the SIM form
// "[0] SIM, Caffeine, 195.0877 +/- 0.5", whose value and tolerance are written only when
// present (the tolerance only after a value).
py::str quan_text(QuanAnalysisHandle& self) {
    const auto& core = *self.description().core;
    vb::TextForm text;
    text << "[" << self.index;
    // Type 1 alone takes the transition form. Any other value falls through to the SIM form below,
    // so a new type would be shown as SIM until it gets a branch here.
    if (core.quan_analysis_type == 1) {  // QuanAnalysisTypes.SRM
        text << "] SRM, " << vb::to_py(core.compound_name) << ", " << vb::to_py(core.q1) << " > "
             << vb::to_py(core.q3);
        return text.str();
    }
    text << "] SIM, " << vb::to_py(core.compound_name);
    // The tolerance is nested under the value: a record with a tolerance but no value ends after
    // the compound name, as "[0] SIM, Caffeine", and one with a value alone ends as "[0] SIM,
    // Caffeine, 195.0877".
    if (core.extract_value) {
        text << ", " << vb::to_py(core.extract_value);
        if (core.extract_tolerance) {
            text << " +/- " << vb::to_py(core.extract_tolerance);
        }
    }
    return text.str();
}

void define_quan_analysis(py::module_& m) {
    auto cls = define_analysis<QuanAnalysisHandle>(m, "QuanAnalysis", kQuanDoc);
    // The public properties come from the shared field table, so a field added there with a public
    // name appears on QuanAnalysis without a change here. Entries with a null public name get no
    // property.
    for (const auto& f : vb::kQuanDescriptionFields) {
        if (f.public_name != nullptr) {
            vb::def_readonly(
                cls, f.public_name,
                [get = f.get](QuanAnalysisHandle& s) { return get(s.description()); }, f.type,
                f.doc);
        }
    }
    def_text_form(cls, &quan_text, kQuanDoc);
}

// "[4] UV 254 nm": the index and the description, "None" when the record names none.
py::str analog_text(AnalogAnalysisHandle& self) {
    vb::TextForm text;
    // The trace's description sits in the record's `compound_name` field; an analog record has no
    // field of its own for it.
    text << "[" << self.index << "] " << vb::to_py(self.description().core->compound_name);
    return text.str();
}

void define_analog_analysis(py::module_& m) {
    auto cls = define_analysis<AnalogAnalysisHandle>(m, "AnalogAnalysis", kAnalogDoc);
    // Both getters are looked up once, while the module is being set up, and copied into the
    // lambdas, so reading a property does not search the table by name.
    const auto name = vb::field_getter(vb::kQuanDescriptionFields, "compound_name");
    const auto supplemental =
        vb::field_getter(vb::kQuanDescriptionFields, "supplemental_properties");
    // The same record field that QuanAnalysis reads as the compound name, offered here under the
    // name that fits a trace.
    vb::def_readonly(
        cls, "description", [name](AnalogAnalysisHandle& s) { return name(s.description()); },
        "str | None",
        "What the trace shows, such as \"UV 254 nm\", or None when the file stores nothing.");
    vb::def_readonly(
        cls, "supplemental_properties",
        [supplemental](AnalogAnalysisHandle& s) { return supplemental(s.description()); },
        "dict[str, str]",
        "Further properties of the trace, name to value text (such as its unit): the same\n"
        "dictionary on every call, empty when the file stores none.");
    def_text_form(cls, &analog_text, kAnalogDoc);
}

}  // namespace

PYBIND11_MODULE(quan, m) {
    m.doc() =
        "Quantitative and analog analyses: stored chromatograms of compounds (SRM, SIM) and of\n"
        "other detectors.";
    vb::register_error_translator();
    vb::bind_names(m, "vesk_data_access.common", {"QuanAnalysisTypes"});
    define_quan_analysis(m);
    define_analog_analysis(m);
}
