// vesk_data_access.access: VeskFile, the public entry point (one open file, its versions and
// its measurements), and Measurement (one sample's metadata and its functions, filed into the
// four kinds of analysis). The core reads the function index block in one call; this module
// gives files and measurements their Python face and hands each analysis to its own class.
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/function_index_block.hpp"
#include "bindings/description_fields.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/text_form.hpp"
#include "errors.hpp"

namespace py = pybind11;
namespace vb = vesk::bindings;

namespace {

constexpr const char* kVeskFile = "VeskFile";
constexpr const char* kMeasurement = "Measurement";

// `index < 0 or index >= count`, compared as the interpreter compares, so any index the
// list accepts is accepted and anything else fails as list indexing fails.
bool out_of_range(const py::object& index, Py_ssize_t count) {
    const py::int_ zero(0);
    const py::int_ end(count);
    return index < zero || index >= end;
}

// list[index], with the list's own errors.
py::object item(const py::object& list, const py::object& index) {
    return vb::checked(PyObject_GetItem(list.ptr(), index.ptr()));
}

Py_ssize_t length(const py::object& list) {
    const Py_ssize_t n = PyObject_Length(list.ptr());
    if (n < 0) {
        throw py::error_already_set();
    }
    return n;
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
        vesk::analysis::FunctionIndexBlock block = vb::with_reader(
            reader.cast<vb::ReaderHandle&>(), [position](vesk::format::TaggedReader& r) {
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

// One kind of analysis: its count and its getter, which hands the index-th function of the
// kind to the private factory of the analysis class.
void def_analysis_kind(vb::HandleClass<MeasurementHandle>& cls, const char* kind,
                       py::object MeasurementHandle::*list, const py::object& analysis_class,
                       const char* class_name) {
    const std::string count_name = std::string("get_") + kind + "_analysis_count";
    const std::string getter_name = std::string("get_") + kind + "_analysis";
    cls.def(count_name.c_str(), [list](MeasurementHandle& s) { return length(s.*list); });
    py::object factory = analysis_class.attr(vb::mangled(class_name, "create_instance").c_str());
    cls.def(
        getter_name.c_str(),
        [list, factory](MeasurementHandle& s, py::object index) {
            if (out_of_range(index, length(s.*list))) {
                vb::raise_exception("Index out of range");
            }
            return factory(item(s.*list, index), index);
        },
        py::arg("index"));
}

void define_measurement(py::module_& m) {
    vb::HandleClass<MeasurementHandle> cls(m, kMeasurement);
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

    def_analysis_kind(cls, "qual", &H::qual_index_list, m.attr("QualAnalysis"), "QualAnalysis");
    def_analysis_kind(cls, "dad", &H::dad_index_list, m.attr("DADAnalysis"), "DADAnalysis");
    def_analysis_kind(cls, "quan", &H::quan_index_list, m.attr("QuanAnalysis"), "QuanAnalysis");
    def_analysis_kind(cls, "analog", &H::analog_index_list, m.attr("AnalogAnalysis"),
                      "AnalogAnalysis");

    cls.def_property_readonly("index", [](H& s) { return s.index; });
    for (const auto& f : vb::kMeasurementDescriptionFields) {
        cls.def_property_readonly(f.public_name,
                                  [get = f.get](H& s) { return get(s.description()); });
    }
    cls.def("__str__", &measurement_text);
    cls.def("__repr__", &measurement_text);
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
        vb::with_reader(reader.cast<vb::ReaderHandle&>(), [](vesk::format::TaggedReader& r) {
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
        py::module_ access = py::module_::import("vesk_data_access.access");
        h.file_path = py::reinterpret_borrow<py::object>(file_path);
        h.reader = access.attr("QepFileReader")
                       .attr(vb::mangled("QepFileReader", "create_instance").c_str())(h.file_path);
        h.jump_table = access.attr("JumpTable")
                           .attr(vb::mangled("JumpTable", "create_instance").c_str())(h.reader);
    } catch (py::error_already_set& e) {
        e.restore();
        return nullptr;
    } catch (...) {
        vb::translate_core_error(std::current_exception());
        if (PyErr_Occurred() == nullptr) {
            PyErr_SetString(PyExc_RuntimeError, "VeskFile could not be initialised");
        }
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyMethodDef vesk_file_init_def = {
    "__init__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vesk_file_init)),
    METH_VARARGS | METH_KEYWORDS, nullptr};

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
py::object file_text(const VeskFileHandle& self) {
    const py::object& path = self.path();
    if (PyUnicode_Check(path.ptr()) != 0) {
        return path;
    }
    return py::str(path);
}

void define_vesk_file(py::module_& m) {
    using H = VeskFileHandle;
    py::class_<H> cls(m, kVeskFile);
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    base_tp_new = type->tp_new;
    // `VeskFile.__new__(cls)` makes the same complete object as the type slot; setting the
    // attribute installs a slot that calls it, so the direct slot is put back afterwards.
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
        py::name("__new__")));
    type->tp_new = vesk_file_tp_new;
    PyType_Modified(type);

    install_init(type);
    cls.def("__enter__", [](py::object self) { return self; });
    cls.def(
        "__exit__",
        [](H& self, const py::object&, const py::object&, const py::object&) { self.close(); },
        py::arg("ex_type"), py::arg("ex_value"), py::arg("trace"));
    cls.def("close", [](H& s) { s.close(); });
    cls.def("__del__", [](H& s) { s.close(); });
    cls.def("__str__", &file_text);
    cls.def("__repr__", &file_text);
    cls.def_property_readonly("file_path", [](H& s) { return s.path(); });
    cls.def("get_file_format_version", [](H& s) {
        const auto& t = s.table().core;
        return version_text(t.major_version, t.minor_version, t.revision_version);
    });
    cls.def("get_converter_version", [](H& s) {
        const auto& t = s.table().core;
        return version_text(t.major_lib_version, t.minor_lib_version, t.revision_lib_version);
    });
    cls.def("get_measurement_count", [](H& s) { return s.measurement_count(); });
    cls.def(
        "get_measurement",
        [](H& s, py::object index) {
            if (out_of_range(index, static_cast<Py_ssize_t>(s.measurement_count()))) {
                // The package's exception here, where a measurement raises the built-in one.
                throw vesk::FormatError("Index out of range");
            }
            return create_measurement(item(s.table().measurement_index_list, index), index);
        },
        py::arg("index"));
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
    vb::register_error_translator();

    // The module's names, bound in the order the package loads them.
    vb::bind_names(m, "vesk_data_access._internal._enum", {"VeskSymbols"});
    vb::bind_names(m, "vesk_data_access._internal._index", {"FunctionIndex", "JumpTable"});
    vb::bind_names(m, "vesk_data_access._internal._description", {"DetectorTypes"});
    vb::bind_names(m, "vesk_data_access._internal._reader", {"QepFileReader"});
    vb::bind_names(m, "vesk_data_access.exception", {"VeskException"});
    vb::bind_names(m, "vesk_data_access.qual", {"QualAnalysis", "DADAnalysis"});
    vb::bind_names(m, "vesk_data_access.quan", {"QuanAnalysis", "AnalogAnalysis"});

    define_vesk_file(m);
    define_measurement(m);
}
