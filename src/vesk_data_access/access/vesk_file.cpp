// VeskFile: the public entry point, one open file with its versions and its measurements.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "bindings/damaged_file_doc.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/jump_table_reading.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/reader_creation.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "errors.hpp"
#include "vesk_data_access/access/access.hpp"

namespace vesk::bindings::access {

// A destructor must not throw; close() fails only on a reader that is no QepFileReader.
VeskFileHandle::~VeskFileHandle() {
    try {
        // A reader that no other object holds goes with this one, which closes its file:
        // closing it first would read the rest of its window (after a failed open, perhaps a
        // digest's whole run) for no one to look at.
        if (reader && reader.ref_count() > 1) {
            close();
        }
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
}

void VeskFileHandle::close() {
    if (!reader) {
        return;
    }
    with_reader(reader.cast<QepFileReaderHandle&>(), [](format::TaggedReader& r) {
        if (!r.source().closed()) {
            r.close();
        }
    });
}

namespace {

const py::object& field(const py::object& value, const char* name) {
    if (!value) {
        raise_missing_attribute(kVeskFile, mangled(kVeskFile, name));
    }
    return value;
}

}  // namespace

const py::object& VeskFileHandle::path() const {
    return field(file_path, "file_path");
}

JumpTableHandle& VeskFileHandle::table() const {
    return field(jump_table, "jump_table").cast<JumpTableHandle&>();
}

std::int64_t VeskFileHandle::measurement_count() const {
    const auto& count = table().core.num_measurements;
    if (!count) {
        raise_missing_attribute("JumpTable", mangled("JumpTable", "num_measurements"));
    }
    return *count;
}

namespace {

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
        h.reader = py::cast(create_reader(h.file_path));
        h.jump_table = py::cast(create_jump_table(h.reader));
    } catch (py::error_already_set& e) {
        e.restore();
        return nullptr;
    } catch (...) {
        set_python_error(std::current_exception());
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The signature line as pybind11 writes it for its own functions, then the help text.
const std::string vesk_file_init_doc =
    std::string("__init__(self: vesk_data_access.access.VeskFile, file_path: ") + kPathTypes +
    ") -> None\n\n"
    "Opens the file at file_path and reads its header and measurement index; see\n"
    "help(VeskFile) for the arguments and errors.";

PyMethodDef vesk_file_init_def = {
    "__init__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(vesk_file_init)),
    METH_VARARGS | METH_KEYWORDS, vesk_file_init_doc.c_str()};

void install_init(PyTypeObject* type) {
    py::object descriptor = checked(PyDescr_NewMethod(type, &vesk_file_init_def));
    if (PyObject_SetAttrString(reinterpret_cast<PyObject*>(type), "__init__", descriptor.ptr()) !=
        0) {
        throw py::error_already_set();
    }
}

std::string version_text(std::int64_t major, std::int64_t minor, std::int64_t revision) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision);
}

// The path as the caller gave it; a path object that is no str reads as its own text.
Typed<"str"> file_text(const VeskFileHandle& self) {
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
    VeskException: "File not found: " and the path when nothing exists there; "Vesk
        header is not correct" for a file that is no Vesk file.
    VeskVersionException: the file's format is newer than this library reads.
    OSError: the path exists but cannot be opened (a directory, no permission).
    TypeError: file_path is no str, bytes or os.PathLike.)doc";

constexpr const char* kGetMeasurementDoc = R"doc(The index-th measurement, read anew on every call.

Reads the measurement's function index block and files its functions into the four
kinds.

Args:
    index: 0 to get_measurement_count() - 1, as an int or anything operator.index()
        takes; negative indices are refused.

Raises:
    VeskException: "Index out of range".
    TypeError: index has no integer value.
    ValueError: the file is closed.)doc";

constexpr const char* kExitDoc =
    "Closes the file, as close() does, and returns None: an exception raised inside the\n"
    "with block goes on to the caller.";

}  // namespace

// The signature line comes first: VeskFile(file_path: ...).
py::class_<VeskFileHandle> declare_vesk_file(py::module_& m) {
    const std::string doc = std::string("VeskFile(file_path: ") + kPathTypes + ")\n\n" +
                            with_damaged_file_raises(kVeskFileDoc);
    return {m, kVeskFile, doc.c_str()};
}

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
            return checked(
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
        "__enter__", [](Typed<"vesk_data_access.access.VeskFile"> self) { return self; },
        "Returns the file itself.");
    cls.def(
        "__exit__",
        [](H& self, const Typed<"type[BaseException] | None">&,
           const Typed<"BaseException | None">&,
           const Typed<"types.TracebackType | None">&) { self.close(); },
        py::arg("ex_type"), py::arg("ex_value"), py::arg("trace"), kExitDoc);
    cls.def(
        "close", [](H& s) { s.close(); }, "Closes the file; closing a closed file does nothing.");
    cls.def(
        "__del__", [](H& s) { s.close(); }, "Closes the file, as close() does.");
    constexpr const char* kText = "The path as given (its str() when it is no str).";
    cls.def("__str__", &file_text, kText);
    cls.def("__repr__", &file_text, kText);
    def_readonly(
        cls, "file_path", [](H& s) { return s.path(); }, kPathTypes, "The path exactly as given.");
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
        [](H& s, const IndexArg& index) {
            const std::optional<std::size_t> position = index.position_in(
                static_cast<std::size_t>(std::max<std::int64_t>(0, s.measurement_count())));
            if (!position) {
                // The package's exception here, where a measurement raises the built-in one.
                throw FormatError("Index out of range");
            }
            py::object measurement_index = checked(PySequence_GetItem(
                s.table().measurement_index_list.ptr(), static_cast<Py_ssize_t>(*position)));
            return create_measurement(std::move(measurement_index), index.value);
        },
        py::arg("index"), with_damaged_file_raises(kGetMeasurementDoc).c_str());
    def_private_field(cls, kVeskFile, "file_path", [](H& s) { return s.path(); });
    def_private_field(cls, kVeskFile, "reader", [](H& s) {
        return assigned_or_missing(s.reader, kVeskFile, mangled(kVeskFile, "reader"));
    });
    def_private_field(cls, kVeskFile, "jump_table", [](H& s) {
        return assigned_or_missing(s.jump_table, kVeskFile, mangled(kVeskFile, "jump_table"));
    });
}

}  // namespace vesk::bindings::access
