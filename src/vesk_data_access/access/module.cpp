// vesk_data_access.access: VeskFile, the public entry point (one open file, its versions and
// its measurements), and Measurement (one sample's metadata and its functions, filed into the
// four kinds of analysis). The core reads the function index block in one call; this module
// gives files and measurements their Python face and hands each analysis to its own class. Each
// class is defined in its own file of this folder (access.hpp lists them); this file binds the
// names the module imports from the package's other modules and adds the classes.
#include <pybind11/pybind11.h>

#include "bindings/error_translation.hpp"
#include "bindings/py_objects.hpp"
#include "vesk_data_access/access/access.hpp"

namespace py = pybind11;
namespace vb = vesk::bindings;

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
    using namespace vesk::bindings::access;
    py::class_<VeskFileHandle> vesk_file = declare_vesk_file(m);
    vb::HandleClass<MeasurementHandle> measurement = declare_measurement(m);
    define_vesk_file(vesk_file);
    define_measurement(m, measurement);
}
