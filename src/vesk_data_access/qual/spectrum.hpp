// Spectrum and DADSpectrum (spectrum.cpp): one spectrum of a qualitative or DAD analysis, as the
// analyses make them.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>

#include "bindings/record_handles.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;

// What both spectrum classes hold: the entry, the index and the points once decoded.
struct SpectrumBase {
    py::object spectrum_index;  // SpectrumIndex
    py::object index;
    py::object spectrum_points = py::none();

    [[nodiscard]] InternalSpectrumDescriptionHandle& description() const;
    // The kept points, decoded first when there are none: with the DAD decoder over the
    // wavelengths that `axis()` gives at the time of decoding, or the plain decoder for none.
    template <typename Axis>
    py::object kept_points(Axis&& axis);
};

struct SpectrumHandle : SpectrumBase {
    py::object points();
};

struct DADSpectrumHandle : SpectrumBase {
    py::object wavelength_arr;  // the function's list, or None

    py::object points();
};

std::shared_ptr<SpectrumHandle> make_spectrum(py::object spectrum_index, py::object index);
std::shared_ptr<DADSpectrumHandle> make_dad_spectrum(py::object spectrum_index, py::object index,
                                                     py::object wavelength_arr);

}  // namespace vesk::bindings::qual
