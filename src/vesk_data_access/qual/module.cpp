// vesk_data_access.qual: qualitative and DAD analyses, their spectra, the acquisition
// conditions that group the spectra, and the chromatograms computed across them. Each class is
// defined in its own file of this folder (module.hpp lists them); this file imports what the
// module binds from the package's other modules and adds the classes in the module's order.
#include <pybind11/pybind11.h>

#include "bindings/error_translation.hpp"
#include "bindings/py_objects.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace py = pybind11;

PYBIND11_MODULE(qual, m) {
    namespace vb = vesk::bindings;
    namespace vq = vesk::bindings::qual;
    m.doc() =
        "Qualitative and DAD analyses: spectra, acquisition conditions, TIC, BPC and XIC\n"
        "chromatograms, DAD chromatograms and max plots.";
    vb::register_error_translator();

    vb::bind_names(m, "vesk_data_access._internal._enum", {"VeskSymbols"});
    vb::bind_names(m, "vesk_data_access._internal._index", {"SpectrumIndex"});
    vb::bind_names(m, "vesk_data_access._internal._description",
                   {"InternalAcquisitionCondition", "InternalSpectrumDescription",
                    "VendorSpecificAdditionalConditionTypes", "TripleQScanTypes",
                    "VendorSpecificAdditionalCondition"});
    vb::bind_names(m, "vesk_data_access._internal._reader", {"XicInfo"});
    vb::bind_names(
        m, "vesk_data_access.common",
        {"SpectrumBasedChromatogramPoint", "ValueRange", "PolarityTypes", "SpectrumTypes"});
    m.attr("sys") = py::module_::import("sys");

    vq::define_qual_analysis(m);
    vq::define_dad_analysis(m);
    vq::define_spectrum(m);
    vq::define_dad_spectrum(m);
    vq::define_acquisition_condition(m);
    vq::define_additional_conditions(m);
    vq::define_filter_option(m);
}
