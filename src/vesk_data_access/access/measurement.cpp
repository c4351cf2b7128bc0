// Measurement: one sample's metadata and its functions, filed into the four kinds of analysis.
// The core reads the function index block in one call; each analysis is handed to its own
// class (qual, quan).
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "analysis/function_index_block.hpp"
#include "bindings/damaged_file_doc.hpp"
#include "bindings/description_fields.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "bindings/text_form.hpp"
#include "vesk_data_access/access/access.hpp"

namespace vesk::bindings::access {

// Builds a Measurement from its entry in the jump table and gives it its Python face.
// create_measurement stores the entry and the index, then read fetches the function index block
// and sorts its functions into four Python lists held by the handle. Those lists are the shared
// state: the counts, the getters and the text form all work from them, while the metadata
// properties go through description() to the entry. A getter picks an element from its list and
// passes it to the factory of the matching analysis class. declare_measurement has to run before
// define_measurement, which fills in the members.
MeasurementDescriptionHandle& MeasurementHandle::description() const {
    return measurement_index.cast<MeasurementIndexHandle&>().description();
}

// Returns a reference to the member itself, so that read appends to the handle's own list. Analog
// leaves the switch for the final return, which gives every path a value; a kind outside the four
// enumerators would land in the analog list too.
py::object& MeasurementHandle::list_of(analysis::FunctionKind kind) {
    switch (kind) {
        case analysis::FunctionKind::Qual:
            return qual_index_list;
        case analysis::FunctionKind::Dad:
            return dad_index_list;
        case analysis::FunctionKind::Quan:
            return quan_index_list;
        case analysis::FunctionKind::Analog:
            break;
    }
    return analog_index_list;
}

// Appends without clearing first: a second call on the same handle files the block's functions
// again behind those already there, and the counts grow with them.
void MeasurementHandle::read(const py::object& reader) {
    // Taken out as a plain integer beforehand, so the lambda given to with_reader captures no
    // Python object.
    const std::int64_t position = measurement_index.cast<MeasurementIndexHandle&>().entry.position;
    analysis::FunctionIndexBlock block =
        with_reader(reader.cast<QepFileReaderHandle&>(), [position](format::TaggedReader& r) {
            return analysis::read_function_index_block(r, position);
        });
    for (structure::FunctionIndex& entry : block.functions) {
        // The kind has to be worked out before the next statement moves the entry away, since it
        // is read through the entry's function_description.
        const analysis::FunctionKind kind = analysis::kind_of(*entry.function_description);
        py::object function_index = function_index_object(reader, std::move(entry));
        // PyList_Append takes its own reference, so function_index may go out of scope at the end
        // of each pass. On failure it has already set the Python error, which error_already_set
        // picks up; functions filed earlier stay in their lists.
        if (PyList_Append(list_of(kind).ptr(), function_index.ptr()) != 0) {
            throw py::error_already_set();
        }
    }
}

std::shared_ptr<MeasurementHandle> create_measurement(py::object measurement_index,
                                                      py::object index) {
    // Both fields are set before read runs, because read finds the block's position through
    // measurement_index. The reader comes from that same entry. If read throws, the shared_ptr
    // drops the partly filled handle and the caller gets none.
    auto self = std::make_shared<MeasurementHandle>();
    self->measurement_index = std::move(measurement_index);
    self->index = std::move(index);
    self->read(self->measurement_index.cast<MeasurementIndexHandle&>().reader);
    return self;
}

namespace {

Py_ssize_t length(const py::object& list) {
    const Py_ssize_t n = PyObject_Length(list.ptr());
    // A negative length means the Python error is already set. Throwing here guarantees callers a
    // count of zero or more, which element relies on when it casts to std::size_t.
    if (n < 0) {
        throw py::error_already_set();
    }
    return n;
}

// The element of `list` that `index` names, or nothing when the index is outside the list.
std::optional<py::object> element(const py::object& list, const IndexArg& index) {
    const std::optional<std::size_t> position =
        index.position_in(static_cast<std::size_t>(length(list)));
    if (!position) {
        return std::nullopt;
    }
    // The position is already known to lie inside the list, so the sequence protocol's counting
    // from the end for negative indices never comes into play.
    return checked(PySequence_GetItem(list.ptr(), static_cast<Py_ssize_t>(*position)));
}

// "[Sample Name] S1, [Sample ID] 42, [#Qual] 2, [#Quan] 1, [#DAD] 1, [#Analog] 0": the name
// and the ID only when they are neither absent nor empty.
py::str measurement_text(MeasurementHandle& self) {
    const auto& core = *self.description().core;
    TextForm text;
    // Each optional part brings its own trailing separator, so leaving one out leaves no stray
    // comma: with neither name nor ID the text starts directly at "[#Qual] ".
    if (core.sample_name && !core.sample_name->empty()) {
        text << "[Sample Name] " << to_py(core.sample_name) << ", ";
    }
    if (core.sample_id && !core.sample_id->empty()) {
        text << "[Sample ID] " << to_py(core.sample_id) << ", ";
    }
    text << "[#Qual] " << py::int_(length(self.qual_index_list)) << ", ";
    text << "[#Quan] " << py::int_(length(self.quan_index_list)) << ", ";
    text << "[#DAD] " << py::int_(length(self.dad_index_list)) << ", ";
    text << "[#Analog] " << py::int_(length(self.analog_index_list));
    return text.str();
}

// What the help texts of one kind of analysis say.
struct AnalysisKindDoc {
    // Spliced into the getter's help after "The index-th ", and `many` into the count's help after
    // "The number of "; both are therefore phrases without a full stop, whereas `reads` stands as
    // a paragraph of its own and brings its full stop.
    const char* one;    // "qualitative analysis"
    const char* many;   // "qualitative analyses (mass spectra)"
    const char* reads;  // what making one reads
};

// One kind of analysis: its count and its getter, which hands the index-th function of the
// kind to the private factory of the analysis class (`Analysis` names that class in the
// getter's signature).
template <typename Analysis>
void def_analysis_kind(HandleClass<MeasurementHandle>& cls, const char* kind,
                       py::object MeasurementHandle::*list, const py::object& analysis_class,
                       const char* class_name, const AnalysisKindDoc& doc) {
    // For kind "qual" the two names are get_qual_analysis_count and get_qual_analysis. The count's
    // name is also quoted in the getter's help as the upper bound of the index.
    const std::string count_name = std::string("get_") + kind + "_analysis_count";
    const std::string getter_name = std::string("get_") + kind + "_analysis";
    const std::string count_doc = std::string("The number of ") + doc.many + ".";
    const std::string getter_doc = with_damaged_file_raises(
        std::string("The index-th ") + doc.one + ", read anew on every call.\n\n" + doc.reads +
        "\n\nArgs:\n    index: 0 to " + count_name +
        "() - 1, as an int or anything\n        operator.index() takes; "
        "negative indices are refused.\n\n"
        "Raises:\n"
        "    Exception: \"Index out of range\".\n"
        "    TypeError: index has no integer value.\n"
        "    ValueError: the file is closed.");
    // The pointer to member selects the list at call time, so one lambda body serves all four
    // kinds.
    cls.def(
        count_name.c_str(), [list](MeasurementHandle& s) { return length(s.*list); },
        count_doc.c_str());
    // The analyses' C++ objects are their own modules' (qual, quan), so their factories are
    // called as the Python callables those modules publish, looked up once here.
    py::object factory = analysis_class.attr(mangled(class_name, "create_instance").c_str());
    // The lambda holds its own reference to the factory, which keeps the callable alive as long as
    // the getter.
    cls.def(
        getter_name.c_str(),
        [list, factory](MeasurementHandle& s, const IndexArg& index) -> Analysis {
            std::optional<py::object> function_index = element(s.*list, index);
            // Tested before the dereference below. With two functions in the list, 0 and 1 yield
            // an element, while 2 ends here.
            if (!function_index) {
                raise_exception("Index out of range");
            }
            // The factory receives the caller's own index object, not the position computed from
            // it. Nothing is cached, so asking twice for the same index calls the factory twice.
            return factory(*function_index, index.value);
        },
        py::arg("index"), getter_doc.c_str());
}

constexpr const char* kMeasurementDoc =
    R"doc(One measurement of a Vesk file: the sample's metadata and its functions.

A measurement is one injection of one sample. Its functions come in four kinds, each
with a count and a getter: qualitative (mass spectra), DAD (diode-array spectra),
quantitative (one SRM or SIM chromatogram each) and analog (one detector trace each).
Got from VeskFile.get_measurement(); the class cannot be called (it raises
Exception("Inaccessible due to protection level")).

The metadata properties answer from what was read with the file, also after it is
closed; the analysis getters read the file.)doc";

// The initialisers are positional: one, many, reads.
constexpr AnalysisKindDoc kQualDoc = {
    "qualitative analysis", "qualitative analyses (mass spectra)",
    "Reads the function's spectrum index block and builds its acquisition conditions."};
constexpr AnalysisKindDoc kDadDoc = {"DAD analysis", "DAD analyses (diode-array spectra)",
                                     "Reads the function's spectrum index block."};
constexpr AnalysisKindDoc kQuanDoc = {"quantitative analysis",
                                      "quantitative analyses (SRM and SIM chromatograms)",
                                      "Decodes the function's stored chromatogram."};
constexpr AnalysisKindDoc kAnalogDoc = {"analog analysis", "analog analyses (detector traces)",
                                        "Decodes the function's stored trace."};

constexpr const char* kMeasurementText =
    "The text form: \"[Sample Name] S1, [Sample ID] 42, [#Qual] 2, [#Quan] 1, [#DAD] 1,\n"
    "[#Analog] 0\"; the name and the ID only when stored and not empty.";

}  // namespace

HandleClass<MeasurementHandle> declare_measurement(py::module_& m) {
    return {m, kMeasurement, kMeasurementDoc};
}

// Needs QualAnalysis, DADAnalysis, QuanAnalysis and AnalogAnalysis to be attributes of `m`
// already; a missing one makes m.attr throw, and the class is left with only part of its members.
void define_measurement(py::module_& m, HandleClass<MeasurementHandle>& cls) {
    add_construction_guard(cls);
    // The class argument is ignored: the result is a plain MeasurementHandle whichever class the
    // call came through. VeskFile can make the same object by calling create_measurement directly.
    def_classmethod(
        cls, mangled(kMeasurement, "create_instance"),
        [](const py::object& /*cls*/, py::object measurement_index, py::object index) {
            return create_measurement(std::move(measurement_index), std::move(index));
        },
        py::arg("measurement_index"), py::arg("index"));
    cls.def(
        mangled(kMeasurement, "read").c_str(),
        [](MeasurementHandle& self, const py::object& reader) { self.read(reader); },
        py::arg("reader"));

    using H = MeasurementHandle;
    def_private_field(cls, kMeasurement, "measurement_index",
                      [](H& s) { return s.measurement_index; });
    def_private_field(cls, kMeasurement, "index", [](H& s) { return s.index; });
    // The lambda returns a new reference to the handle's list, not a copy, so a change made
    // through that reference would show in the counts and getters.
    def_private_field(cls, kMeasurement, "qual_index_list", [](H& s) { return s.qual_index_list; });
    def_private_field(cls, kMeasurement, "dad_index_list", [](H& s) { return s.dad_index_list; });
    def_private_field(cls, kMeasurement, "quan_index_list", [](H& s) { return s.quan_index_list; });
    def_private_field(cls, kMeasurement, "analog_index_list",
                      [](H& s) { return s.analog_index_list; });

    // The template argument only names the return type in the signature; the class actually used
    // is the one fetched from `m`. The two have to be kept in agreement by hand.
    def_analysis_kind<Typed<"vesk_data_access.qual.QualAnalysis">>(
        cls, "qual", &H::qual_index_list, m.attr("QualAnalysis"), "QualAnalysis", kQualDoc);
    def_analysis_kind<Typed<"vesk_data_access.qual.DADAnalysis">>(
        cls, "dad", &H::dad_index_list, m.attr("DADAnalysis"), "DADAnalysis", kDadDoc);
    def_analysis_kind<Typed<"vesk_data_access.quan.QuanAnalysis">>(
        cls, "quan", &H::quan_index_list, m.attr("QuanAnalysis"), "QuanAnalysis", kQuanDoc);
    def_analysis_kind<Typed<"vesk_data_access.quan.AnalogAnalysis">>(
        cls, "analog", &H::analog_index_list, m.attr("AnalogAnalysis"), "AnalogAnalysis",
        kAnalogDoc);

    def_readonly(
        cls, "index", [](H& s) { return s.index; }, "int",
        "The index given to VeskFile.get_measurement().");
    // One property per table row. The getter is copied into the lambda because the loop variable
    // is gone when the property is read, and description() is looked up afresh on each access.
    for (const auto& f : kMeasurementDescriptionFields) {
        def_readonly(
            cls, f.public_name, [get = f.get](H& s) { return get(s.description()); }, f.type,
            f.doc);
    }
    cls.def("__str__", &measurement_text, kMeasurementText);
    // Sharing the function with __str__ makes measurements inside a printed list show the same
    // text.
    cls.def("__repr__", &measurement_text, kMeasurementText);
}

}  // namespace vesk::bindings::access
