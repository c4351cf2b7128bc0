// What the two classes of vesk_data_access.access share: their C++ objects, the making of a
// Measurement (VeskFile.get_measurement makes one), and the functions that define the classes,
// one file each (module.cpp calls them in the module's order).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>

#include "analysis/function_index_block.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"

namespace vesk::bindings::access {

namespace py = pybind11;

inline constexpr const char* kVeskFile = "VeskFile";
inline constexpr const char* kMeasurement = "Measurement";

// Measurement (measurement.cpp).
struct MeasurementHandle {
    py::object measurement_index;  // MeasurementIndex, shared with the jump table
    py::object index;
    py::object qual_index_list = py::list();
    py::object dad_index_list = py::list();
    py::object quan_index_list = py::list();
    py::object analog_index_list = py::list();

    [[nodiscard]] MeasurementDescriptionHandle& description() const;
    py::object& list_of(analysis::FunctionKind kind);
    // Reads the function index block in one core call, then files every function, in block
    // order, into the list of its kind.
    void read(const py::object& reader);
};

std::shared_ptr<MeasurementHandle> create_measurement(py::object measurement_index,
                                                      py::object index);

// VeskFile (vesk_file.cpp).
struct VeskFileHandle {
    py::object file_path;   // null until __init__ stored it
    py::object reader;      // QepFileReader; null when opening failed
    py::object jump_table;  // JumpTable; null when reading the skeleton failed

    VeskFileHandle() = default;
    VeskFileHandle(const VeskFileHandle&) = delete;
    VeskFileHandle& operator=(const VeskFileHandle&) = delete;
    // The finalizer: a file whose object is released is closed, also when reading its
    // skeleton failed and the caller never received the object.
    ~VeskFileHandle();

    // Closes the file once; a closed file stays closed and nothing else changes.
    void close();

    // The fields as the interpreter would miss them on an object whose __init__ did not
    // complete (a subclass that never called it).
    [[nodiscard]] const py::object& path() const;
    [[nodiscard]] JumpTableHandle& table() const;

    [[nodiscard]] std::int64_t measurement_count() const;
};

// Each class is made first and given its members afterwards (module.cpp).
py::class_<VeskFileHandle> declare_vesk_file(py::module_& m);
HandleClass<MeasurementHandle> declare_measurement(py::module_& m);
void define_vesk_file(py::class_<VeskFileHandle>& cls);
void define_measurement(py::module_& m, HandleClass<MeasurementHandle>& cls);

}  // namespace vesk::bindings::access
