// vesk_data_access.access: VeskFile, the public entry point (one open file, its versions and
// its measurements), and Measurement (one sample's metadata and its functions, filed into the
// four kinds of analysis). The core reads the function index block in one call; this module
// gives files and measurements their Python face and hands each analysis to its own class.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/function_index_block.hpp"
#include "bindings/description_fields.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/jump_table_reading.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/reader_creation.hpp"
#include "bindings/reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "bindings/text_form.hpp"
#include "errors.hpp"

namespace py = pybind11;
namespace vb = vesk::bindings;

namespace {

constexpr const char* kVeskFile = "VeskFile";
constexpr const char* kMeasurement = "Measurement";

Py_ssize_t length(const py::object& list) {
    const Py_ssize_t n = PyObject_Length(list.ptr());
    if (n < 0) {
        throw py::error_already_set();
    }
    return n;
}

// The element of `list` that `index` names, or nothing when the index is outside the list.
std::optional<py::object> element(const py::object& list, const vb::IndexArg& index) {
    const std::optional<std::size_t> position =
        index.position_in(static_cast<std::size_t>(length(list)));
    if (!position) {
        return std::nullopt;
    }
    return vb::checked(PySequence_GetItem(list.ptr(), static_cast<Py_ssize_t>(*position)));
}

// ---------------------------------------------------------------- Measurement

struct MeasurementHandle {
    py::object measurement_index;  // MeasurementIndex, shared with the jump table
    py::object index;
    py::object qual_index_list = py::list();
    py::object dad_index_list = py::list();
    py::object quan_index_list = py::list();
    py::object analog_index_list = py::list();

    vb::MeasurementDescriptionHandle& description() const {
        return measurement_index.cast<vb::MeasurementIndexHandle&>().description();
    }

    py::object& list_of(vesk::analysis::FunctionKind kind) {
        switch (kind) {
            case vesk::analysis::FunctionKind::Qual:
                return qual_index_list;
            case vesk::analysis::FunctionKind::Dad:
                return dad_index_list;
            case vesk::analysis::FunctionKind::Quan:
                return quan_index_list;
            case vesk::analysis::FunctionKind::Analog:
                break;
        }
        return analog_index_list;
    }

    // Reads the function index block in one core call, then files every function, in block
    // order, into the list of its kind.
    void read(const py::object& reader) {
        const std::int64_t position =
            measurement_index.cast<vb::MeasurementIndexHandle&>().entry.position;
        vesk::analysis::FunctionIndexBlock block =
            vb::with_reader(reader.cast<vb::ReaderHandle&>(), [position](vesk::io::Reader& r) {
                return vesk::analysis::read_function_index_block(r, position);
            });
        for (vesk::structure::FunctionIndexEntry& entry : block.functions) {
            const vesk::analysis::FunctionKind kind =
                vesk::analysis::kind_of(*entry.function_description);
            py::object function_index = vb::function_index_object(reader, std::move(entry));
            if (PyList_Append(list_of(kind).ptr(), function_index.ptr()) != 0) {
                throw py::error_already_set();
            }
        }
    }
};

std::shared_ptr<MeasurementHandle> create_measurement(py::object measurement_index,
                                                      py::object index) {
    auto self = std::make_shared<MeasurementHandle>();
    self->measurement_index = std::move(measurement_index);
    self->index = std::move(index);
    self->read(self->measurement_index.cast<vb::MeasurementIndexHandle&>().reader);
    return self;
}

// "[Sample Name] S1, [Sample ID] 42, [#Qual] 2, [#Quan] 1, [#DAD] 1, [#Analog] 0": the name
// and the ID only when they are neither absent nor empty.
py::str measurement_text(MeasurementHandle& self) {
    const auto& core = *self.description().core;
    vb::TextForm text;
    if (core.sample_name && !core.sample_name->empty()) {
        text << "[Sample Name] " << vb::to_py(core.sample_name) << ", ";
    }
    if (core.sample_id && !core.sample_id->empty()) {
        text << "[Sample ID] " << vb::to_py(core.sample_id) << ", ";
    }
    text << "[#Qual] " << py::int_(length(self.qual_index_list)) << ", ";
    text << "[#Quan] " << py::int_(length(self.quan_index_list)) << ", ";
    text << "[#DAD] " << py::int_(length(self.dad_index_list)) << ", ";
    text << "[#Analog] " << py::int_(length(self.analog_index_list));
    return text.str();
}

// What the help texts of one kind of analysis say.
struct AnalysisKindDoc {
    const char* one;    // "qualitative analysis"
    const char* many;   // "qualitative analyses (mass spectra)"
    const char* reads;  // what making one reads
    const char* data;   // what a damaged file has damaged
};

// One kind of analysis: its count and its getter, which hands the index-th function of the
// kind to the private factory of the analysis class (`Analysis` names that class in the
// getter's signature).
template <typename Analysis>
void def_analysis_kind(vb::HandleClass<MeasurementHandle>& cls, const char* kind,
                       py::object MeasurementHandle::*list, const py::object& analysis_class,
                       const char* class_name, const AnalysisKindDoc& doc) {
    const std::string count_name = std::string("get_") + kind + "_analysis_count";
    const std::string getter_name = std::string("get_") + kind + "_analysis";
    const std::string count_doc = std::string("The number of ") + doc.many + ".";
    const std::string getter_doc = std::string("The index-th ") + doc.one +
                                   ", read anew on every call.\n\n" + doc.reads +
                                   "\n\nArgs:\n    index: 0 to " + count_name +
                                   "() - 1, as an int or anything\n        operator.index() takes; "
                                   "negative indices are refused.\n\n"
                                   "Raises:\n"
                                   "    Exception: \"Index out of range\".\n"
                                   "    TypeError: index has no integer value.\n"
                                   "    VeskException: " +
                                   doc.data +
                                   " is damaged.\n"
                                   "    ValueError: the file is closed.";
    cls.def(
        count_name.c_str(), [list](MeasurementHandle& s) { return length(s.*list); },
        count_doc.c_str());
    // The analyses' C++ objects are their own modules' (qual, quan), so their factories are
    // called as the Python callables those modules publish, looked up once here.
    py::object factory = analysis_class.attr(vb::mangled(class_name, "create_instance").c_str());
    cls.def(
        getter_name.c_str(),
        [list, factory](MeasurementHandle& s, const vb::IndexArg& index) -> Analysis {
            std::optional<py::object> function_index = element(s.*list, index);
            if (!function_index) {
                vb::raise_exception("Index out of range");
            }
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

constexpr AnalysisKindDoc kQualDoc = {
    "qualitative analysis", "qualitative analyses (mass spectra)",
    "Reads the function's spectrum index block and builds its acquisition conditions.",
    "the function's data"};
constexpr AnalysisKindDoc kDadDoc = {"DAD analysis", "DAD analyses (diode-array spectra)",
                                     "Reads the function's spectrum index block.",
                                     "the function's data"};
constexpr AnalysisKindDoc kQuanDoc = {
    "quantitative analysis", "quantitative analyses (SRM and SIM chromatograms)",
    "Decodes the function's stored chromatogram.", "the chromatogram"};
constexpr AnalysisKindDoc kAnalogDoc = {"analog analysis", "analog analyses (detector traces)",
                                        "Decodes the function's stored trace.", "the trace"};

constexpr const char* kMeasurementText =
    "The text form: \"[Sample Name] S1, [Sample ID] 42, [#Qual] 2, [#Quan] 1, [#DAD] 1,\n"
    "[#Analog] 0\"; the name and the ID only when stored and not empty.";

void define_measurement(py::module_& m, vb::HandleClass<MeasurementHandle>& cls) {
    vb::add_construction_guard(cls);
    vb::def_classmethod(
        cls, vb::mangled(kMeasurement, "create_instance"),
        [](py::object /*cls*/, py::object measurement_index, py::object index) {
            return create_measurement(std::move(measurement_index), std::move(index));
        },
        py::arg("measurement_index"), py::arg("index"));
    cls.def(
        vb::mangled(kMeasurement, "read").c_str(),
        [](MeasurementHandle& self, const py::object& reader) { self.read(reader); },
        py::arg("reader"));

    using H = MeasurementHandle;
    vb::def_private_field(cls, kMeasurement, "measurement_index",
                          [](H& s) { return s.measurement_index; });
    vb::def_private_field(cls, kMeasurement, "index", [](H& s) { return s.index; });
    vb::def_private_field(cls, kMeasurement, "qual_index_list",
                          [](H& s) { return s.qual_index_list; });
    vb::def_private_field(cls, kMeasurement, "dad_index_list",
                          [](H& s) { return s.dad_index_list; });
    vb::def_private_field(cls, kMeasurement, "quan_index_list",
                          [](H& s) { return s.quan_index_list; });
    vb::def_private_field(cls, kMeasurement, "analog_index_list",
                          [](H& s) { return s.analog_index_list; });

    def_analysis_kind<vb::Typed<"vesk_data_access.qual.QualAnalysis">>(
        cls, "qual", &H::qual_index_list, m.attr("QualAnalysis"), "QualAnalysis", kQualDoc);
    def_analysis_kind<vb::Typed<"vesk_data_access.qual.DADAnalysis">>(
        cls, "dad", &H::dad_index_list, m.attr("DADAnalysis"), "DADAnalysis", kDadDoc);
    def_analysis_kind<vb::Typed<"vesk_data_access.quan.QuanAnalysis">>(
        cls, "quan", &H::quan_index_list, m.attr("QuanAnalysis"), "QuanAnalysis", kQuanDoc);
    def_analysis_kind<vb::Typed<"vesk_data_access.quan.AnalogAnalysis">>(
        cls, "analog", &H::analog_index_list, m.attr("AnalogAnalysis"), "AnalogAnalysis",
        kAnalogDoc);

    vb::def_readonly(
        cls, "index", [](H& s) { return s.index; }, "int",
        "The index given to VeskFile.get_measurement().");
    for (const auto& f : vb::kMeasurementDescriptionFields) {
        vb::def_readonly(
            cls, f.public_name, [get = f.get](H& s) { return get(s.description()); }, f.type,
            f.doc);
    }
    cls.def("__str__", &measurement_text, kMeasurementText);
    cls.def("__repr__", &measurement_text, kMeasurementText);
}

// ---------------------------------------------------------------- VeskFile

struct VeskFileHandle {
    py::object file_path;   // null until __init__ stored it
    py::object reader;      // QepFileReader; null when opening failed
    py::object jump_table;  // JumpTable; null when reading the skeleton failed

    VeskFileHandle() = default;
    VeskFileHandle(const VeskFileHandle&) = delete;
    VeskFileHandle& operator=(const VeskFileHandle&) = delete;
    // The finalizer: a file whose object is released is closed, also when reading its
    // skeleton failed and the caller never received the object.
    // A destructor must not throw; close() fails only on a reader that is no QepFileReader.
    ~VeskFileHandle() {
        try {
            close();
        } catch (...) {  // NOLINT(bugprone-empty-catch)
        }
    }

    // Closes the file once; a closed file stays closed and nothing else changes.
    void close() {
        if (!reader) {
            return;
        }
        vb::with_reader(reader.cast<vb::ReaderHandle&>(), [](vesk::io::Reader& r) {
            if (!r.source().closed()) {
                r.close();
            }
        });
    }

    // The fields as the interpreter would miss them on an object whose __init__ did not
    // complete (a subclass that never called it).
    [[nodiscard]] const py::object& path() const { return field(file_path, "file_path"); }
    [[nodiscard]] vb::JumpTableHandle& table() const {
        return field(jump_table, "jump_table").cast<vb::JumpTableHandle&>();
    }

    [[nodiscard]] std::int64_t measurement_count() const {
        const auto& count = table().core.num_measurements;
        if (!count) {
            vb::raise_missing_attribute("JumpTable", vb::mangled("JumpTable", "num_measurements"));
        }
        return *count;
    }

  private:
    static const py::object& field(const py::object& value, const char* name) {
        if (!value) {
            vb::raise_missing_attribute(kVeskFile, vb::mangled(kVeskFile, name));
        }
        return value;
    }
};

// Every VeskFile holds its C++ object from allocation on, so no call can reach an instance
// without one (pybind11 would otherwise hand such a call uninitialised memory); __init__
// fills it.
PyObject* (*base_tp_new)(PyTypeObject*, PyObject*, PyObject*) = nullptr;

PyObject* vesk_file_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwds) {
    PyObject* self = base_tp_new(type, args, kwds);
    if (self == nullptr) {
        return nullptr;
    }
    auto* inst = reinterpret_cast<py::detail::instance*>(self);
    const py::detail::type_info* info = py::detail::get_type_info(typeid(VeskFileHandle));
    py::detail::value_and_holder v_h = inst->get_value_and_holder(info);
    v_h.value_ptr() = new VeskFileHandle();
    info->init_instance(inst, nullptr);
    return self;
}

// VeskFile.__init__(self, file_path): path, reader, jump table, in this order; the reader's
// and the jump table's errors reach the caller as they raise them. A plain method of the type
// rather than a pybind11 constructor, which would skip the call on an object that already
// holds its C++ object.
PyObject* vesk_file_init(PyObject* self, PyObject* args, PyObject* kwds) {
    static const char* keywords[] = {"file_path", nullptr};
    PyObject* file_path = nullptr;
    if (PyArg_ParseTupleAndKeywords(args, kwds, "O:__init__", const_cast<char**>(keywords),
                                    &file_path) == 0) {
        return nullptr;
    }
    try {
        auto& h = py::handle(self).cast<VeskFileHandle&>();
        h.file_path = py::reinterpret_borrow<py::object>(file_path);
        h.reader = py::cast(vb::create_reader(h.file_path));
        h.jump_table = py::cast(vb::create_jump_table(h.reader));
    } catch (py::error_already_set& e) {
        e.restore();
        return nullptr;
    } catch (...) {
        vb::set_python_error(std::current_exception());
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The signature line as pybind11 writes it for its own functions, then the help text.
const std::string vesk_file_init_doc =
    std::string("__init__(self: vesk_data_access.access.VeskFile, file_path: ") + vb::kPathTypes +
    ") -> None\n\n"
    "Opens the file at file_path and reads its header and measurement index; see\n"
    "help(VeskFile) for the arguments and errors.";

PyMethodDef vesk_file_init_def = {
    "__init__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vesk_file_init)),
    METH_VARARGS | METH_KEYWORDS, vesk_file_init_doc.c_str()};

void install_init(PyTypeObject* type) {
    py::object descriptor = vb::checked(PyDescr_NewMethod(type, &vesk_file_init_def));
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), "__init__", descriptor.ptr()) !=
        0) {
        throw py::error_already_set();
    }
}

std::string version_text(std::int64_t major, std::int64_t minor, std::int64_t revision) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

// The path as the caller gave it; a path object that is no str reads as its own text.
vb::Typed<"str"> file_text(const VeskFileHandle& self) {
    const py::object& path = self.path();
    if (PyUnicode_Check(path.ptr()) != 0) {
        return path;
    }
    return py::str(path);
}

// Follows the signature line VeskFile(file_path: ...).
constexpr const char* kVeskFileDoc =
    R"doc(An open Vesk file: its format and converter versions and its measurements.

Opening reads the file's header and measurement index at once; measurements and their
analyses are read when asked for. Use it as a context manager (`with VeskFile(path) as
f:`), or call close(), to close the file; dropping the last reference closes it too.
After closing, what was read keeps answering, and anything that must read the file
raises ValueError.

Args:
    file_path: the path of the file, as open() takes it.

Raises:
    VeskException: "File not found: " and the path when nothing exists there; a fixed
        message naming what could not be read for a file that is no Vesk file or is
        damaged ("Vesk header is not correct", "File is corrupted", ...).
    VeskVersionException: the file's format is newer than this library reads.
    OSError: the path exists but cannot be opened (a directory, no permission).)doc";

constexpr const char* kGetMeasurementDoc = R"doc(The index-th measurement, read anew on every call.

Reads the measurement's function index block and files its functions into the four
kinds.

Args:
    index: 0 to get_measurement_count() - 1, as an int or anything operator.index()
        takes; negative indices are refused.

Raises:
    VeskException: "Index out of range"; or the block is damaged.
    TypeError: index has no integer value.
    ValueError: the file is closed.)doc";

constexpr const char* kExitDoc =
    "Closes the file, as close() does, and returns None: an exception raised inside the\n"
    "with block goes on to the caller.";

void define_vesk_file(py::class_<VeskFileHandle>& cls) {
    using H = VeskFileHandle;
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    base_tp_new = type->tp_new;
    // `VeskFile.__new__(cls)` makes the same complete object as the type slot; setting the
    // attribute installs a slot that calls it, so the direct slot is put back afterwards.
    // Its signature is written in the form inspect and help() read ("--" ends it).
    py::options options;
    options.disable_function_signatures();
    cls.attr("__new__") = py::staticmethod(py::cpp_function(
        [type](const py::args& args, const py::kwargs& kwargs) {
            if (args.empty()) {
                throw py::type_error("VeskFile.__new__(): not enough arguments");
            }
            PyObject* sub = args[0].ptr();
            if (PyType_Check(sub) == 0 ||
                PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(sub), type) == 0) {
                throw py::type_error("VeskFile.__new__(X): X is not a subtype of VeskFile");
            }
            py::tuple rest(args.size() - 1);
            for (std::size_t i = 1; i < args.size(); ++i) {
                rest[i - 1] = args[i];
            }
            return vb::checked(
                vesk_file_tp_new(reinterpret_cast<PyTypeObject*>(sub), rest.ptr(), kwargs.ptr()));
        },
        py::name("__new__"),
        py::doc("__new__(cls, /, *args, **kwargs)\n--\n\n"
                "A new VeskFile of class cls that is not open yet; __init__ opens it.")));
    options.enable_function_signatures();
    type->tp_new = vesk_file_tp_new;
    PyType_Modified(type);

    install_init(type);
    cls.def(
        "__enter__", [](vb::Typed<"vesk_data_access.access.VeskFile"> self) { return self; },
        "Returns the file itself.");
    cls.def(
        "__exit__",
        [](H& self, const vb::Typed<"type[BaseException] | None">&,
           const vb::Typed<"BaseException | None">&,
           const vb::Typed<"types.TracebackType | None">&) { self.close(); },
        py::arg("ex_type"), py::arg("ex_value"), py::arg("trace"), kExitDoc);
    cls.def(
        "close", [](H& s) { s.close(); }, "Closes the file; closing a closed file does nothing.");
    cls.def(
        "__del__", [](H& s) { s.close(); }, "Closes the file, as close() does.");
    constexpr const char* kText = "The path as given (its str() when it is no str).";
    cls.def("__str__", &file_text, kText);
    cls.def("__repr__", &file_text, kText);
    vb::def_readonly(
        cls, "file_path", [](H& s) { return s.path(); }, vb::kPathTypes,
        "The path exactly as given.");
    cls.def(
        "get_file_format_version",
        [](H& s) {
            const auto& t = s.table().core;
            return version_text(t.major_version, t.minor_version, t.revision_version);
        },
        "The file's format version as text, such as \"3.6.0\".");
    cls.def(
        "get_converter_version",
        [](H& s) {
            const auto& t = s.table().core;
            return version_text(t.major_lib_version, t.minor_lib_version, t.revision_lib_version);
        },
        "The version of the converter that wrote the file, such as \"1.2.0\"; \"0.0.0\" when\n"
        "the file stores none (formats before 3.3).");
    cls.def(
        "get_measurement_count", [](H& s) { return s.measurement_count(); },
        "The number of measurements in the file.");
    cls.def(
        "get_measurement",
        [](H& s, const vb::IndexArg& index) {
            const std::optional<std::size_t> position = index.position_in(
                static_cast<std::size_t>(std::max<std::int64_t>(0, s.measurement_count())));
            if (!position) {
                // The package's exception here, where a measurement raises the built-in one.
                throw vesk::FormatError("Index out of range");
            }
            py::object measurement_index = vb::checked(PySequence_GetItem(
                s.table().measurement_index_list.ptr(), static_cast<Py_ssize_t>(*position)));
            return create_measurement(std::move(measurement_index), index.value);
        },
        py::arg("index"), kGetMeasurementDoc);
    vb::def_private_field(cls, kVeskFile, "file_path", [](H& s) { return s.path(); });
    vb::def_private_field(cls, kVeskFile, "reader", [](H& s) {
        return vb::assigned_or_missing(s.reader, kVeskFile, vb::mangled(kVeskFile, "reader"));
    });
    vb::def_private_field(cls, kVeskFile, "jump_table", [](H& s) {
        return vb::assigned_or_missing(s.jump_table, kVeskFile,
                                       vb::mangled(kVeskFile, "jump_table"));
    });
}

}  // namespace

PYBIND11_MODULE(access, m) {
    m.doc() =
        "Vesk files and their measurements: the entry point of the library.\n\n"
        "VeskFile(path) opens a file; get_measurement(i) gives a Measurement, whose getters\n"
        "give the analyses (vesk_data_access.qual, vesk_data_access.quan). A damaged file ends\n"
        "in an exception, most often VeskException; the README's Errors section lists them\n"
        "all.";
    vb::register_error_translator();

    // The module's names, bound in the order the package loads them.
    vb::bind_names(m, "vesk_data_access._internal._enum", {"VeskSymbols"});
    vb::bind_names(m, "vesk_data_access._internal._index", {"FunctionIndex", "JumpTable"});
    vb::bind_names(m, "vesk_data_access._internal._description", {"DetectorTypes"});
    vb::bind_names(m, "vesk_data_access._internal._reader", {"QepFileReader"});
    vb::bind_names(m, "vesk_data_access.exception", {"VeskException"});
    vb::bind_names(m, "vesk_data_access.qual", {"QualAnalysis", "DADAnalysis"});
    vb::bind_names(m, "vesk_data_access.quan", {"QuanAnalysis", "AnalogAnalysis"});

    // Both classes exist before either has members, so that each signature names the other.
    const std::string vesk_file_doc =
        std::string("VeskFile(file_path: ") + vb::kPathTypes + ")\n\n" + kVeskFileDoc;
    py::class_<VeskFileHandle> vesk_file(m, kVeskFile, vesk_file_doc.c_str());
    vb::HandleClass<MeasurementHandle> measurement(m, kMeasurement, kMeasurementDoc);
    define_vesk_file(vesk_file);
    define_measurement(m, measurement);
}
