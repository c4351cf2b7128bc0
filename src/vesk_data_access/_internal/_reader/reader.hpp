// What the files of vesk_data_access._internal._reader share: the class names and the functions
// that define the module's classes, one file each (module.cpp calls them in the module's order).
#pragma once

#include <pybind11/pybind11.h>

#include "bindings/qep_file_reader_handle.hpp"

namespace vesk::bindings::reader {

namespace py = pybind11;

inline constexpr const char* kReaderClass = "QepFileReader";
inline constexpr const char* kXicInfoClass = "XicInfo";

// QepFileReader (qep_file_reader.cpp): the members of VeskSymbols, taken once at init; then the
// reader's window, tagged values and fields, with its block decoders (block_decoders.cpp) added
// among them.
void load_symbol_members(const py::object& symbols);
void define_reader(py::module_& m, ReaderClass& cls);
void add_block_decoders(ReaderClass& cls);

void define_integer_bit_converter(py::module_& m);  // converters.cpp
void define_datetime_parser(py::module_& m);        // converters.cpp
// XicInfo (xic_info.cpp), after QepFileReader, IntegerBitConverter and DateTimeParser.
void add_xic_info(py::module_& m);

}  // namespace vesk::bindings::reader
