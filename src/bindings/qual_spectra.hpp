// Spectrum and DADSpectrum: one spectrum of a qualitative or DAD analysis, its header values
// read from its description when asked, its points decoded on the first request and kept.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"
#include "blocks/dad.hpp"
#include "blocks/spectrum.hpp"
#include "format/enums.hpp"
#include "io/block_start.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;

// `field` is the private attribute the caller is about to read; it serves the error alone. If the
// object is not a SpectrumIndexHandle, "reader" gives an AttributeError about
// `_SpectrumIndex__reader`. The result refers into the Python object, so that object must outlive
// it.
inline SpectrumIndexHandle& index_entry(const py::object& spectrum_index, const char* field) {
    return handle_or_missing<SpectrumIndexHandle>(spectrum_index, "SpectrumIndex", field);
}

// Decodes the spectrum block at `position` of the entry's file: with the DAD decoder over
// `wavelengths` when given, else with the plain spectrum decoder. `what` names the position in
// the error for one outside the file.
inline py::object decode_points(SpectrumIndexHandle& entry, std::int64_t position,
                                std::string_view what,
                                const std::optional<std::vector<double>>& wavelengths) {
    auto& reader = entry.reader.cast<ReaderHandle&>();
    // Seek and decode share one with_reader call, so the decoder starts where move_to_block left
    // the cursor. The lambda handles C++ values alone: the wavelengths arrive as doubles and the
    // points leave as a vector.
    std::vector<Point> points = with_reader(reader, [&](format::TaggedReader& r) {
        io::move_to_block(r, position, what);
        // The test is whether the optional holds a vector, not whether that vector has items: an
        // empty wavelength list still picks the DAD decoder.
        return wavelengths ? blocks::read_dad_spectrum(r, *wavelengths) : blocks::read_spectrum(r);
    });
    // This is the list-building helper, called once with_reader has returned because it creates
    // Python objects.
    return spectrum_points(points);
}

// What both spectrum classes hold: the entry, the index and the points once decoded.
struct SpectrumBase {
    // Stored unchecked; an object of another type shows up as an AttributeError from index_entry
    // when a value is first read.
    py::object spectrum_index;  // SpectrumIndex
    py::object index;
    // None means not decoded yet. A spectrum without points holds an empty list instead, so it is
    // not decoded again.
    py::object spectrum_points = py::none();

    // Looked up through the entry on every call, so the spectrum keeps no copy of its header
    // values.
    [[nodiscard]] SpectrumDescriptionHandle& description() const {
        return index_entry(spectrum_index, "spectrum_description").description();
    }
    // The kept points, decoded first when there are none: with the DAD decoder over the
    // wavelengths that `axis()` gives at the time of decoding, or the plain decoder for none.
    template <typename Axis>
    py::object kept_points(Axis&& axis) {
        // Every later call returns this same list object, so a caller's changes to it stay
        // visible. If decoding throws, the field is still None and the next call tries again.
        if (spectrum_points.is_none()) {
            SpectrumIndexHandle& entry = index_entry(spectrum_index, "reader");
            // `axis()` is evaluated before decode_points is entered, so an error in converting the
            // wavelengths is raised before the reader moves.
            spectrum_points = decode_points(entry, entry.position, "Spectrum", axis());
        }
        return spectrum_points;
    }
};

struct SpectrumHandle : SpectrumBase {
    py::object points() {
        // The empty optional selects the plain spectrum decoder.
        return kept_points([] { return std::optional<std::vector<double>>(); });
    }
};

struct DadSpectrumHandle : SpectrumBase {
    // Starts as a null object, which is_none() does not treat as None, so it must be set before
    // points() runs, as make_dad_spectrum does.
    py::object wavelength_arr;  // the function's list, or None

    py::object points() {
        return kept_points([this] {
            std::optional<std::vector<double>> wavelengths;
            // None leaves the optional empty and so falls back to the plain decoder. The list is
            // read at the first decode: changes made to it before then count, later ones do not
            // alter the kept points.
            if (!wavelength_arr.is_none()) {
                wavelengths = doubles_of(wavelength_arr);
            }
            return wavelengths;
        });
    }
};

// "[index] n points", the count taken from the (decoded, possibly changed) point list.
template <typename Handle>
std::string points_text(Handle& self) {
    // Asking for the text can itself decode the block, so str() and repr() may raise the reader's
    // errors. Index 3 with 120 points gives "[3] 120 points".
    const Py_ssize_t n = PyObject_Length(self.points().ptr());
    if (n < 0) {
        throw py::error_already_set();
    }
    return "[" + py::cast<std::string>(py::str(self.index)) + "] " + std::to_string(n) + " points";
}

inline py::object retention_time_of(const SpectrumBase& s) {
    return to_py(s.description().core->retention_time);
}

inline py::object supplemental_of(const SpectrumBase& s) {
    // The supplemental slot belongs to the description's handle, so spectra made from the same
    // entry go through the same one.
    SpectrumDescriptionHandle& d = s.description();
    return d.supplemental.get(d.core->supplemental_properties);
}

// The text form and the private fields both classes have.
template <typename Handle>
void def_text_and_fields(HandleClass<Handle>& cls, const char* name) {
    cls.def("__str__", [](Handle& self) { return points_text(self); });
    cls.def("__repr__", [](Handle& self) { return points_text(self); });
    def_instance_field(cls, name, "spectrum_index",
                       [](const Handle& s) { return s.spectrum_index; });
    def_instance_field(cls, name, "index", [](const Handle& s) { return s.index; });
    // Reads the field without decoding: it gives None until the points have been requested.
    def_instance_field(cls, name, "spectrum_points",
                       [](const Handle& s) { return s.spectrum_points; });
}

// Nothing is read or checked here, so a bad position is reported by the first request for points,
// not at creation.
inline std::shared_ptr<SpectrumHandle> make_spectrum(py::object spectrum_index, py::object index) {
    auto self = std::make_shared<SpectrumHandle>();
    self->spectrum_index = std::move(spectrum_index);
    self->index = std::move(index);
    return self;
}

inline std::shared_ptr<DadSpectrumHandle> make_dad_spectrum(py::object spectrum_index,
                                                            py::object index,
                                                            py::object wavelength_arr) {
    auto self = std::make_shared<DadSpectrumHandle>();
    self->spectrum_index = std::move(spectrum_index);
    self->index = std::move(index);
    // The caller's own list object is kept, not a copy.
    self->wavelength_arr = std::move(wavelength_arr);
    return self;
}

inline void define_spectrum(py::module_& m) {
    constexpr const char* kName = "Spectrum";
    using H = SpectrumHandle;
    HandleClass<H> cls(m, kName);
    add_construction_guard(cls);
    // Registered as `_Spectrum__create_instance`, the name Python code inside a class Spectrum
    // reaches as `__create_instance`. The class argument is ignored.
    def_classmethod(
        cls, mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, py::object spectrum_index, py::object index) {
            return make_spectrum(std::move(spectrum_index), std::move(index));
        },
        py::arg("spectrum_index"), py::arg("index"));
    cls.def_property_readonly("index", [](const H& s) { return s.index; });
    cls.def_property_readonly("acquisition_condition",
                              [](const H& s) { return s.description().acquisition_condition; });
    cls.def_property_readonly(
        "precursor_index", [](const H& s) { return to_py(s.description().core->precursor_index); });
    cls.def_property_readonly("retention_time", [](const H& s) { return retention_time_of(s); });
    cls.def_property_readonly("product_indices",
                              [](const H& s) { return s.description().products(); });
    cls.def_property_readonly("spectrum_type", [](const H& s) {
        return enum_member(format::kSpectrumTypes, s.description().core->spectrum_type);
    });
    cls.def_property_readonly("supplemental_properties",
                              [](const H& s) { return supplemental_of(s); });
    cls.def("get_spectrum_points", [](H& s) { return s.points(); });
    cls.def("get_profile_spectrum_points", [](H& s) {
        SpectrumIndexHandle& entry = index_entry(s.spectrum_index, "profile_position");
        // Position 0 marks an entry without a profile spectrum, so it is refused before any seek.
        if (entry.profile_position == 0) {
            raise_exception("No profile spectrum");
        }
        // Not kept: each call decodes the block again and returns a new list, leaving the points
        // of get_spectrum_points untouched.
        return decode_points(entry, entry.profile_position, "Profile spectrum", std::nullopt);
    });
    def_text_and_fields(cls, kName);
}

inline void define_dad_spectrum(py::module_& m) {
    constexpr const char* kName = "DADSpectrum";
    using H = DadSpectrumHandle;
    HandleClass<H> cls(m, kName);
    add_construction_guard(cls);
    def_classmethod(
        cls, mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, py::object spectrum_index, py::object index,
           py::object wavelength_arr) {
            return make_dad_spectrum(std::move(spectrum_index), std::move(index),
                                     std::move(wavelength_arr));
        },
        py::arg("spectrum_index"), py::arg("index"), py::arg("wavelength_arr"));
    cls.def_property_readonly("index", [](const H& s) { return s.index; });
    cls.def_property_readonly("retention_time", [](const H& s) { return retention_time_of(s); });
    cls.def_property_readonly("supplemental_properties",
                              [](const H& s) { return supplemental_of(s); });
    // The first call fixes the wavelengths used, since the decoded list is kept from then on.
    cls.def("get_spectrum_points", [](H& s) { return s.points(); });
    def_text_and_fields(cls, kName);
    def_instance_field(cls, kName, "wavelength_arr", [](const H& s) { return s.wavelength_arr; });
}

}  // namespace vesk::bindings::qual
