// vesk_data_access.qual: qualitative and DAD analyses, their spectra, the acquisition
// conditions that group the spectra, and the chromatograms computed across them. Each class is
// defined in its own file of this folder (module.hpp lists them); this file imports what the
// module binds from the package's other modules and adds the classes in the module's order.
#include <pybind11/pybind11.h>

#include <initializer_list>

#include "bindings/error_translation.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace py = pybind11;

PYBIND11_MODULE(qual, m) {
    namespace vq = vesk::bindings::qual;
    m.doc() =
        "Qualitative and DAD analyses: spectra, acquisition conditions, TIC, BPC and XIC\n"
        "chromatograms, DAD chromatograms and max plots.";
    vesk::bindings::register_error_translator();

    const auto bind = [&](const char* module, std::initializer_list<const char*> names) {
        py::module_ source = py::module_::import(module);
        for (const char* name : names) {
            m.attr(name) = source.attr(name);
        }
    };
    bind("vesk_data_access._internal._enum", {"VeskSymbols"});
    bind("vesk_data_access._internal._index", {"SpectrumIndex"});
    bind("vesk_data_access._internal._description",
         {"InternalAcquisitionCondition", "InternalSpectrumDescription",
          "VendorSpecificAdditionalConditionTypes", "TripleQScanTypes",
          "VendorSpecificAdditionalCondition"});
    bind("vesk_data_access._internal._reader", {"XicInfo"});
    bind("vesk_data_access.common",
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
