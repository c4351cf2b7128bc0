// XicInfo: one m/z window of a multiple-range gathering and the points gathered for it, a plain
// Python class whose objects the block decoders (block_decoders.cpp) fill.
#include <pybind11/pybind11.h>

#include <limits>

#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "vesk_data_access/_internal/_reader/reader.hpp"

namespace vesk::bindings::reader {
namespace {

// XicInfo.__create_instance(cls, mz_range): the base class's allocation, past the guard (what
// super().__new__(cls) does), then the fields in their order.
py::object new_xic_info(const py::object& cls, const py::object& mz_range) {
    if (!PyType_Check(cls.ptr())) {
        PyErr_SetString(PyExc_TypeError, "cls must be a type");
        throw py::error_already_set();
    }
    py::tuple no_args;
    py::object self = checked(PyBaseObject_Type.tp_new(reinterpret_cast<PyTypeObject*>(cls.ptr()),
                                                       no_args.ptr(), nullptr));
    self.attr(mangled(kXicInfoClass, "minimum_intensity").c_str()) =
        py::float_(-std::numeric_limits<double>::max());
    self.attr(mangled(kXicInfoClass, "spectrum_point").c_str()) = py::list();
    self.attr(mangled(kXicInfoClass, "xic").c_str()) = py::list();
    self.attr(mangled(kXicInfoClass, "mz_range").c_str()) = mz_range;
    return self;
}

}  // namespace

// Defines XicInfo in module `m` (after QepFileReader, IntegerBitConverter and DateTimeParser):
// a plain Python class, since its fields are instance attributes that the max plot resets and
// extends directly.
void add_xic_info(py::module_& m) {
    const auto field = [](const char* n) { return mangled(kXicInfoClass, n); };
    py::dict ns;
    ns["__module__"] = m.attr("__name__");
    ns["__qualname__"] = kXicInfoClass;
    ns[field("is_break_to_read").c_str()] = py::bool_(false);
    ns[field("mz_range").c_str()] = py::none();
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    py::object object_type =
        py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyBaseObject_Type));
    py::object cls = type(kXicInfoClass, py::make_tuple(object_type), ns);
    // A plain Python class has no C++ object to protect: its base allocation stays open for the
    // factory.
    add_guard_method(cls);

    py::cpp_function create(&new_xic_info, py::name(field("create_instance").c_str()),
                            py::arg("cls"), py::arg("mz_range"));
    cls.attr(field("create_instance").c_str()) = checked(PyClassMethod_New(create.ptr()));

    cls.attr(field("get_xic_list").c_str()) = py::staticmethod(py::cpp_function(
        [cls_handle = cls](const py::object& mass_range_list) {
            py::list out;
            for (py::handle range : mass_range_list) {
                out.append(new_xic_info(cls_handle, py::reinterpret_borrow<py::object>(range)));
            }
            return out;
        },
        py::name(field("get_xic_list").c_str()), py::arg("mass_range_list")));
    cls.attr(field("get_spectrum_list").c_str()) = py::staticmethod(py::cpp_function(
        [](const py::object& xic_info_arr) {
            py::list out;
            for (py::handle info : xic_info_arr) {
                out.append(info.attr(mangled(kXicInfoClass, "xic").c_str()));
            }
            return out;
        },
        py::name(field("get_spectrum_list").c_str()), py::arg("xic_info_arr")));
    m.attr(kXicInfoClass) = cls;
}

}  // namespace vesk::bindings::reader
