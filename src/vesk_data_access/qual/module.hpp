// What the files of vesk_data_access.qual share: the argument types as the signatures show them,
// the text of a value, and the functions that define the module's classes, one file each
// (module.cpp calls them in the module's order).
#pragma once

#include <pybind11/pybind11.h>

#include <string>

#include "bindings/signature.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;

using RangeArg = Typed<"vesk_data_access.common.ValueRange">;
using OptionalRangeArg = Typed<"vesk_data_access.common.ValueRange | None">;
using FloatArg = Typed<"float">;
using ConditionArg = Typed<"vesk_data_access.qual.AcquisitionCondition">;
using OptionArg = Typed<"vesk_data_access.qual.ChromatogramFilterOption">;
using Chromatogram = Typed<"list[vesk_data_access.common.SpectrumBasedChromatogramPoint]">;

// str() of a value, as the text forms write it.
inline std::string text_of(const py::handle& value) {
    return py::cast<std::string>(py::str(value));
}

void define_qual_analysis(py::module_& m);          // qual_analysis.cpp
void define_dad_analysis(py::module_& m);           // dad_analysis.cpp
void define_spectrum(py::module_& m);               // spectrum.cpp
void define_dad_spectrum(py::module_& m);           // spectrum.cpp
void define_acquisition_condition(py::module_& m);  // acquisition_condition.cpp
void define_additional_conditions(py::module_& m);  // additional_conditions.cpp
void define_filter_option(py::module_& m);          // filter_option.cpp

}  // namespace vesk::bindings::qual
