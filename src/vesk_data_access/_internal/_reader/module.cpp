// vesk_data_access._internal._reader: QepFileReader, the one reader of an open Vesk file, with
// IntegerBitConverter, DateTimeParser and XicInfo, each defined in its own file of this folder
// (reader.hpp lists them). This file binds the names the module imports from the package's
// other modules and adds the classes in the module's order.
#include <pybind11/pybind11.h>

#include "bindings/datetime_value.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "vesk_data_access/_internal/_reader/reader.hpp"

namespace py = pybind11;

PYBIND11_MODULE(_reader, m) {
    using namespace vesk::bindings;
    using namespace vesk::bindings::reader;
    register_error_translator();
    (void)datetime_api();  // a module that cannot make date-times fails to load

    // The module's names, bound in the order the package loads them.
    m.attr("tzlocal") = py::module_::import("dateutil.tz").attr("tzlocal");
    m.attr("zstd") = py::module_::import("vesk_data_access.zstd");
    bind_names(m, "vesk_data_access._internal._enum", {"VeskSymbols"});
    bind_names(m, "vesk_data_access.exception", {"VeskException"});
    bind_names(m, "vesk_data_access.common", {"SpectrumPoint", "ChromatogramPoint"});
    for (const char* name : {"datetime", "os", "struct", "sys", "itertools"}) {
        m.attr(name) = py::module_::import(name);
    }
    load_symbol_members(m.attr("VeskSymbols"));

    ReaderClass reader(m, "QepFileReader");
    define_reader(m, reader);
    define_integer_bit_converter(m);
    define_datetime_parser(m);
    add_xic_info(m);
}
