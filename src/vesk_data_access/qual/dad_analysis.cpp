// DADAnalysis: one diode-array function, its spectra over the wavelength axis, and the DAD
// chromatogram and max plot computed across them in the core.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "analysis/dad_chromatograms.hpp"
#include "bindings/damaged_file_doc.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "structure/indices.hpp"
#include "vesk_data_access/qual/analysis.hpp"
#include "vesk_data_access/qual/module.hpp"
#include "vesk_data_access/qual/spectrum.hpp"

namespace vesk::bindings::qual {
namespace {

using Spectra = std::span<const structure::SpectrumIndex>;
using Axis = std::optional<std::span<const double>>;

// Answers calls on one function by pairing an immutable block of spectra, held through `data`,
// with the Python entries made from it, held in `objects`. read() replaces the two together, so
// slot i of `objects.entries` always belongs to spectrum i of the block. Both chromatograms go
// through chromatogram(), which hands the core views of the block and of the wavelength axis.
// Single spectra go through spectrum(), which joins a kept entry with the description's wavelength
// object.
struct DADAnalysisHandle : AnalysisHandle {
    EntryObjects objects;

    // Called by entry_of when slot i is still null. Only the entry object is kept; the description
    // handle that new_entry returns beside it is not needed here.
    void make_entry(const SpectraData& d, EntryObjects& o, std::size_t i) const {
        o.entries[i] = new_entry(d, i).first;
    }

    // If read_block throws, nothing has been assigned yet and the analysis keeps its previous
    // block and entries.
    void read() {
        std::shared_ptr<SpectraData> fresh = read_block();
        EntryObjects o;
        // Null slots mark entries not made yet. The length must equal the block's, because
        // get_spectrum checks an index against the block's count and entry_of then uses it here
        // without a check of its own.
        o.entries.resize(fresh->block.entries.size());
        // After the swap `o` holds the old entries. They are released when this method returns, so
        // any Python code run by their destruction meets the new state already complete.
        replace(*this, std::move(fresh), o);
    }

    // The wavelength axis: the description's list when it was made (a caller may have changed
    // it), else the stored values.
    std::optional<std::vector<double>> wavelengths() const {
        QualDescriptionHandle& description = qual_description();
        // A null handle means the list was never made, which differs from a made value of None:
        // the first falls through to the stored values, the second means there is no axis.
        if (description.wavelength_arr) {
            if (description.wavelength_arr.is_none()) {
                return std::nullopt;
            }
            // The numbers are copied out of the Python list, so the computation does not depend on
            // that list while it runs.
            return doubles_of(description.wavelength_arr);
        }
        return description.core->wavelength_arr;
    }

    // Runs `compute(reader, spectra, axis)` and turns its points into Python objects only after
    // with_reader has returned. `compute` gets views, not copies, so it must not keep them beyond
    // the call.
    template <typename Compute>
    py::object chromatogram(Compute&& compute) const {
        // `view` points into this vector, so it has to stay a named local until the computation is
        // over. With no axis `view` stays empty, which is distinct from an axis of zero values.
        const std::optional<std::vector<double>> axis = wavelengths();
        Axis view;
        if (axis) {
            view = std::span<const double>(*axis);
        }
        // This reference keeps the block behind the span alive if another thread's read() swaps
        // `data` during the computation.
        const std::shared_ptr<const SpectraData> d = data;
        auto points = with_reader(
            reader.cast<QepFileReaderHandle&>(),
            [&](format::TaggedReader& r) { return compute(r, Spectra(d->block.entries), view); });
        return spectrum_based_points(points);
    }

    // The argument is converted first, so a bad one raises before the search index is built. That
    // index lives in SpectraData, so a new read starts without one and cannot search by old times.
    py::object find_nearest(const py::object& retention_time) {
        const double target = as_double(retention_time);
        const std::shared_ptr<const SpectraData> d = data;
        const std::int64_t found = d->nearest().find(d->block.entries, {}, {}, {}, target);
        if (found < 0) {
            raise_exception("No spectrum has retention time information.");
        }
        // The position found serves twice: a result of 17 selects entry 17 and is also given to
        // the new spectrum as the Python int 17.
        return spectrum(static_cast<std::size_t>(found), py::int_(found));
    }

    // `i` must already be in range. `index` is the Python object the spectrum is given, which for
    // get_spectrum is the caller's own. Repeated calls make new spectrum objects around the same
    // entry object.
    py::object spectrum(std::size_t i, py::object index) {
        // This is the description's wavelengths(), which gives a Python object, not the method
        // above that gives a C++ vector.
        py::object wavelength_arr = qual_description().wavelengths();
        return py::cast(make_dad_spectrum(entry_of(*this, i), std::move(index), wavelength_arr));
    }
};

// ---------------------------------------------------------------- help texts

constexpr AnalysisDoc kDadDoc = {
    "The index given to Measurement.get_dad_analysis().",
    "DADSpectrum",
    "The text form: \"[0] 240 spectra\".",
};

constexpr const char* kDadAnalysisClassDoc =
    R"doc(One diode-array (DAD) function of a measurement: spectra over a wavelength axis.

Got from Measurement.get_dad_analysis(); the class cannot be called (it raises
Exception("Inaccessible due to protection level")). The function's spectrum index block
is read when the analysis is made; chromatograms and spectrum points decode the spectra
from the file.

Retention times are in minutes, wavelengths in nm.)doc";

// An example of the rule in this text: points (200 nm, 1.0) and (210 nm, 3.0) with the window 205
// to 215 share 205 to 210. The line rises there from 2.0 to 3.0, the integral is 12.5, and divided
// by 5 the mean is 2.5.
constexpr const char* kDadChromatogramDoc =
    R"doc(The mean intensity of each spectrum over a wavelength window.

Each spectrum is taken as the straight line through its points; its value is the
trapezoid integral of that line over the part of the window the spectrum covers, divided
by the length of that part (a window meeting the spectrum in one point takes that
point's intensity).

Args:
    extract_wavelength_range: the wavelength window (nm), both ends included.

Returns:
    One point for each spectrum with a retention time, in spectrum order: its index,
    retention time, the mean as intensity and the wavelength of the largest value in the
    window as base_x_value; a window outside the spectrum (or an empty spectrum) gives
    intensity 0.0 and base_x_value -1.0.

Raises:
    TypeError: extract_wavelength_range is no ValueRange.
    ZeroDivisionError: a spectrum of two or more points whose first and last
        wavelengths are equal and lie strictly inside the window: the length it covers
        is zero.
    ValueError: the file is closed.)doc";

// An example of the rule in this text: intensities 10, 40 and 30 at 250, 251 and 252 nm, window
// 250 to 251, tolerance 1. The peak is at 251 and the mean is 80 / 3, about 26.7, although 252
// lies outside the window.
constexpr const char* kMaxPlotDoc =
    R"doc(The max plot: for each spectrum, the mean intensity around its largest point in a window.

The peak is the first point of largest intensity inside the window; the value is the
plain mean of the intensities of the points within wavelength_tolerance of the peak's
wavelength on either side (both ends included), which may reach beyond the window.

Args:
    extract_wavelength_range: the wavelength window (nm) searched for the peak, both
        ends included.
    wavelength_tolerance: the half-width (nm) of the span averaged around the peak; a
        negative one averages nothing and gives intensity 0.0 at the peak.

Returns:
    One point for each spectrum with a retention time, in spectrum order: its index,
    retention time, the mean as intensity and the peak's wavelength as base_x_value; a
    spectrum without a point in the window gives intensity 0.0 and base_x_value -1.0.

Raises:
    TypeError: wavelength_tolerance is no number, or extract_wavelength_range is no
        ValueRange; before anything is read.
    ValueError: the file is closed.)doc";

}  // namespace

// ---------------------------------------------------------------- the class

void define_dad_analysis(py::module_& m) {
    // Also the prefix from which the mangled member names are built, so the start and the fields
    // below must be given the same one.
    constexpr const char* kName = "DADAnalysis";
    using H = DADAnalysisHandle;
    HandleClass<H> cls(m, kName, kDadAnalysisClassDoc);
    // The empty function means that this class adds no properties of its own between the shared
    // ones and get_spectra_count.
    def_analysis_start<Typed<"vesk_data_access.qual.DADSpectrum">>(cls, kName, kDadDoc,
                                                                   [](HandleClass<H>&) {});
    cls.def(
        "get_chromatogram",
        [](const H& s, const RangeArg& range) -> Chromatogram {
            const vesk::Window w = window_of(range, "extract_wavelength_range");
            // Capturing the window by reference is sound because chromatogram() calls the function
            // before it returns.
            return s.chromatogram([&](format::TaggedReader& r, Spectra spectra, Axis axis) {
                return va::dad_chromatogram(r, spectra, axis, w);
            });
        },
        py::arg("extract_wavelength_range"), with_damaged_file_raises(kDadChromatogramDoc).c_str());
    cls.def(
        "get_max_plot",
        [](const H& s, const RangeArg& range, const FloatArg& tolerance_arg) -> Chromatogram {
            // Converted before the window is checked, so when both arguments are wrong the caller
            // sees the tolerance's error. A negative value is passed on to the core unchanged.
            const double tolerance = as_double(tolerance_arg);
            const vesk::Window w = window_of(range, "extract_wavelength_range");
            return s.chromatogram([&](format::TaggedReader& r, Spectra spectra, Axis axis) {
                return va::dad_max_plot(r, spectra, axis, w, tolerance);
            });
        },
        py::arg("extract_wavelength_range"), py::arg("wavelength_tolerance"),
        with_damaged_file_raises(kMaxPlotDoc).c_str());
    // The empty second text stands for the condition argument, which this search does not have.
    cls.def(
        "find_nearest_spectrum",
        [](H & s, const FloatArg& retention_time) -> Typed<"vesk_data_access.qual.DADSpectrum"> {
            return s.find_nearest(retention_time);
        },
        py::arg("retention_time"),
        nearest_doc("The spectrum nearest to a retention time, as a new DADSpectrum.", "",
                    "no spectrum")
            .c_str());
    cls.def(
        "__str__", [](const H& s) { return s.text_prefix(); }, kDadDoc.text);
    cls.def(
        "__repr__", [](const H& s) { return s.text_prefix(); }, kDadDoc.text);
    // Reading the `spectrum_index_list` field defined here makes every entry still missing; the
    // other fields return objects the handle already holds.
    def_analysis_fields(cls, kName);
}

}  // namespace vesk::bindings::qual
