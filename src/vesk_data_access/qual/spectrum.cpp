// Spectrum and DADSpectrum: one spectrum of a qualitative or DAD analysis, its header values
// read from its description when asked, its points decoded on the first request and kept.
#include <pybind11/pybind11.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/damaged_file_doc.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"
#include "bindings/signature.hpp"
#include "blocks/dad.hpp"
#include "blocks/spectrum.hpp"
#include "format/enums.hpp"
#include "io/block_start.hpp"
#include "vesk_data_access/qual/module.hpp"
#include "vesk_data_access/qual/spectrum.hpp"

namespace vesk::bindings::qual {
namespace {

// Serves the header values and points of one spectrum through the SpectrumIndex entry its handle
// holds. Header getters go from that entry to its description and read the core record at each
// call. Point getters take the entry's reader and a position, decode under the reader's lock and
// then build a Python list. kept_points() stores that list in spectrum_points, which the text
// forms count, while profile points bypass it. The two classes differ in the axis they hand to
// kept_points(): an empty optional selects the plain decoder, a wavelength vector the DAD one.
SpectrumIndexHandle& index_entry(const py::object& spectrum_index, const char* field) {
    return handle_or_missing<SpectrumIndexHandle>(spectrum_index, "SpectrumIndex", field);
}

// Decodes the spectrum block at `position` of the entry's file: with the DAD decoder over
// `wavelengths` when given, else with the plain spectrum decoder. `what` names the position in
// the error for one outside the file.
py::object decode_points(SpectrumIndexHandle& entry, std::int64_t position, std::string_view what,
                         const std::optional<std::vector<double>>& wavelengths) {
    auto& reader = entry.reader.cast<QepFileReaderHandle&>();
    // The lambda works on C++ data alone; the Python list is made from the finished vector after
    // with_reader() has returned. Keep Python calls out of the lambda.
    std::vector<Point> points = with_reader(reader, [&](format::TaggedReader& r) {
        // The reader is shared with other users of the file, so where it stands now says nothing
        // about this spectrum. Each decode has to start by moving to its own block.
        io::move_to_block(r, position, what);
        // This tests whether an axis was given, not whether it has elements: an empty vector still
        // selects the DAD decoder.
        return wavelengths ? blocks::read_dad_spectrum(r, *wavelengths) : blocks::read_spectrum(r);
    });
    return spectrum_points(points);
}

}  // namespace

// Looked up through spectrum_index at each call instead of being cached. The reference is mutable
// although the method is const, as getters such as supplemental_of() need a description they can
// change. It belongs to the entry, so use it at once and do not store it.
InternalSpectrumDescriptionHandle& SpectrumBase::description() const {
    return index_entry(spectrum_index, "spectrum_description").description();
}

// Takes the axis as a callable so that it is worked out just when a decode is due; once the list
// is kept, axis() is not called again. spectrum_points must start as Python None, since a null
// handle does not count as None and would be returned as it is.
template <typename Axis>
py::object SpectrumBase::kept_points(Axis&& axis) {
    if (spectrum_points.is_none()) {
        SpectrumIndexHandle& entry = index_entry(spectrum_index, "reader");
        // The assignment comes last: if axis() or the decode throws, the member is still None and
        // the next call tries again.
        spectrum_points = decode_points(entry, entry.position, "Spectrum", axis());
    }
    return spectrum_points;
}

py::object SpectrumHandle::points() {
    return kept_points([] { return std::optional<std::vector<double>>(); });
}

// A None axis leaves the optional empty, so the block is read by the plain decoder, just as for a
// mass spectrum. Otherwise the Python axis is converted to doubles for this one decode. Capturing
// this is sound because kept_points() runs the lambda before it returns and does not keep it.
py::object DADSpectrumHandle::points() {
    return kept_points([this] {
        std::optional<std::vector<double>> wavelengths;
        if (!wavelength_arr.is_none()) {
            wavelengths = doubles_of(wavelength_arr);
        }
        return wavelengths;
    });
}

// Stores the two objects without checking or reading anything, so making a spectrum costs no file
// access. The entry is first looked at when a header value or the points are asked for.
std::shared_ptr<SpectrumHandle> make_spectrum(py::object spectrum_index, py::object index) {
    auto self = std::make_shared<SpectrumHandle>();
    self->spectrum_index = std::move(spectrum_index);
    self->index = std::move(index);
    return self;
}

// Keeps a reference to the axis object itself, so many spectra can share one axis without a copy
// for each.
std::shared_ptr<DADSpectrumHandle> make_dad_spectrum(py::object spectrum_index, py::object index,
                                                     py::object wavelength_arr) {
    auto self = std::make_shared<DADSpectrumHandle>();
    self->spectrum_index = std::move(spectrum_index);
    self->index = std::move(index);
    self->wavelength_arr = std::move(wavelength_arr);
    return self;
}

namespace {

// "[index] n points", the count taken from the (decoded, possibly changed) point list.
template <typename Handle>
std::string points_text(Handle& self) {
    // Handle is the concrete class, so points() uses that class's axis. The list is the one
    // callers receive: after one point is appended to the 1024 of spectrum 5, the text reads "[5]
    // 1025 points".
    const Py_ssize_t n = PyObject_Length(self.points().ptr());
    // A negative length means that Python has already set an error; throwing error_already_set
    // passes that very error on.
    if (n < 0) {
        throw py::error_already_set();
    }
    return "[" + text_of(self.index) + "] " + std::to_string(n) + " points";
}

py::object retention_time_of(const SpectrumBase& s) {
    return to_py(s.description().core->retention_time);
}

// The dictionary is held by the description, not by the spectrum, so two spectrum objects made
// from the same entry hand out the same one.
py::object supplemental_of(const SpectrumBase& s) {
    InternalSpectrumDescriptionHandle& d = s.description();
    return d.supplemental.get(d.core->supplemental_properties);
}

constexpr const char* kPointsText =
    "The text form: \"[5] 1024 points\"; decodes the points when they are not decoded yet.\n\n"
    "Raises:\n"
    "    ValueError: the points are not decoded yet and the file is closed.";
constexpr const char* kRetentionTimeDoc =
    "The retention time (minutes), or None when the file stores none.";
constexpr const char* kSpectrumSupplementalDoc =
    "Further properties of the spectrum, name to value text: the same dictionary on every\n"
    "call, empty when the file stores none.";
using SpectrumPoints = Typed<"list[vesk_data_access.common.SpectrumPoint]">;

// The text form and the private fields both classes have.
template <typename Handle>
void def_text_and_fields(HandleClass<Handle>& cls, const char* name) {
    // The help text is a temporary string that lives until the end of this statement. That is long
    // enough, as pybind11 copies the docstring while it registers the function.
    cls.def(
        "__str__", [](Handle& self) { return points_text(self); },
        with_damaged_file_raises(kPointsText).c_str());
    // repr() can read the file too: printing a list of spectra decodes each one whose points are
    // not kept yet.
    cls.def(
        "__repr__", [](Handle& self) { return points_text(self); },
        with_damaged_file_raises(kPointsText).c_str());
    def_instance_field(cls, name, "spectrum_index",
                       [](const Handle& s) { return s.spectrum_index; });
    def_instance_field(cls, name, "index", [](const Handle& s) { return s.index; });
    // Reads the member directly instead of calling points(), so looking at this field does not
    // start a decode; it shows None until the points have been asked for.
    def_instance_field(cls, name, "spectrum_points",
                       [](const Handle& s) { return s.spectrum_points; });
}

constexpr const char* kSpectrumDoc =
    R"doc(One mass spectrum of a qualitative analysis: its header values and its points.

Got from QualAnalysis.get_spectrum() or find_nearest_spectrum(); the class cannot be
called (it raises Exception("Inaccessible due to protection level")). The header values
answer from what the analysis read; the points are decoded from the file when first
asked for, then kept.)doc";

constexpr const char* kSpectrumPointsDoc =
    R"doc(The spectrum's points (x is the m/z), in stored order.

Decoded on the first call; every later call returns the same list without reading. A call
that raises keeps nothing: the next call reads again.

Raises:
    ValueError: the file is closed.)doc";

constexpr const char* kProfilePointsDoc =
    R"doc(The points of the profile spectrum stored with this one (x is the m/z).

Decoded anew on every call, into a new list.

Raises:
    Exception: "No profile spectrum" when the file stores none for this spectrum.
    ValueError: the file is closed.)doc";

}  // namespace

void define_spectrum(py::module_& m) {
    constexpr const char* kName = "Spectrum";
    using H = SpectrumHandle;
    HandleClass<H> cls(m, kName, kSpectrumDoc);
    add_construction_guard(cls);
    // The way to make an instance from Python although calling the class is refused. The class
    // argument is ignored, so a call through a subclass still gives a plain Spectrum.
    def_classmethod(
        cls, mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, py::object spectrum_index, py::object index) {
            return make_spectrum(std::move(spectrum_index), std::move(index));
        },
        py::arg("spectrum_index"), py::arg("index"));
    def_readonly(
        cls, "index", [](const H& s) { return s.index; }, "int",
        "The spectrum's index in its analysis.");
    // Hands out the linked object itself. QualAnalysis recognises an unchanged link by object
    // identity, and callers may compare the result with a unique condition by "is", so an equal
    // copy would not do.
    def_readonly(
        cls, "acquisition_condition",
        [](const H& s) { return s.description().acquisition_condition; },
        "vesk_data_access.qual.AcquisitionCondition",
        "The spectrum's acquisition condition, as its analysis linked it.\n\n"
        "It equals one of the analysis's unique_acquisition_conditions, and is that very\n"
        "object when the file stores the function's conditions.");
    def_readonly(
        cls, "precursor_index",
        [](const H& s) { return to_py(s.description().core->precursor_index); }, "int | None",
        "The index of this spectrum's precursor spectrum as stored, or None when the file\n"
        "stores none.");
    def_readonly(
        cls, "retention_time", [](const H& s) { return retention_time_of(s); }, "float | None",
        kRetentionTimeDoc);
    def_readonly(
        cls, "product_indices", [](const H& s) { return s.description().products(); },
        "list[int] | None",
        "The indices of this spectrum's product spectra as stored, or None when the file\n"
        "stores none: the same list on every call.");
    def_readonly(
        cls, "spectrum_type",
        [](const H& s) {
            return enum_member(format::kSpectrumTypes, s.description().core->spectrum_type);
        },
        "vesk_data_access.common.SpectrumTypes",
        "Whether the points are centroided or a profile; SpectrumTypes.NA when the file\n"
        "stores none.");
    def_readonly(
        cls, "supplemental_properties", [](const H& s) { return supplemental_of(s); },
        "dict[str, str]", kSpectrumSupplementalDoc);
    cls.def(
        "get_spectrum_points", [](H& s) -> SpectrumPoints { return s.points(); },
        with_damaged_file_raises(kSpectrumPointsDoc).c_str());
    cls.def(
        "get_profile_spectrum_points",
        [](H& s) -> SpectrumPoints {
            SpectrumIndexHandle& entry = index_entry(s.spectrum_index, "profile_position");
            // Position 0 marks a spectrum without a stored profile. The test comes before the
            // reader is touched, so this error is raised for a closed file as well.
            if (entry.profile_position == 0) {
                raise_exception("No profile spectrum");
            }
            // Goes straight to decode_points() because spectrum_points is reserved for the
            // ordinary points; storing the profile there would change what get_spectrum_points()
            // and the text forms report.
            return decode_points(entry, entry.profile_position, "Profile spectrum", std::nullopt);
        },
        with_damaged_file_raises(kProfilePointsDoc).c_str());
    def_text_and_fields(cls, kName);
}

namespace {

constexpr const char* kDadSpectrumDoc =
    R"doc(One diode-array (DAD) spectrum: the intensities of one scan over the wavelength axis.

Got from DADAnalysis.get_spectrum() or find_nearest_spectrum(); the class cannot be
called (it raises Exception("Inaccessible due to protection level")). The points are
decoded from the file when first asked for, then kept.)doc";

constexpr const char* kDadPointsDoc =
    R"doc(The spectrum's points: one for each wavelength of the axis (x in nm), in axis order.

A spectrum that stores fewer intensities than wavelengths gives 0.0 for the rest, one
that stores more drops the extra ones. A function without a wavelength axis gives the
points as the spectrum stores them. Decoded on the first call; every later call returns
the same list. A call that raises keeps nothing: the next call reads again.

Raises:
    ValueError: the file is closed.)doc";

}  // namespace

void define_dad_spectrum(py::module_& m) {
    constexpr const char* kName = "DADSpectrum";
    using H = DADSpectrumHandle;
    HandleClass<H> cls(m, kName, kDadSpectrumDoc);
    add_construction_guard(cls);
    // wavelength_arr has no default here: a caller without an axis has to pass None, which selects
    // the plain decoder in points().
    def_classmethod(
        cls, mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, py::object spectrum_index, py::object index,
           py::object wavelength_arr) {
            return make_dad_spectrum(std::move(spectrum_index), std::move(index),
                                     std::move(wavelength_arr));
        },
        py::arg("spectrum_index"), py::arg("index"), py::arg("wavelength_arr"));
    def_readonly(
        cls, "index", [](const H& s) { return s.index; }, "int",
        "The spectrum's index in its analysis.");
    def_readonly(
        cls, "retention_time", [](const H& s) { return retention_time_of(s); }, "float | None",
        kRetentionTimeDoc);
    def_readonly(
        cls, "supplemental_properties", [](const H& s) { return supplemental_of(s); },
        "dict[str, str]", kSpectrumSupplementalDoc);
    cls.def(
        "get_spectrum_points", [](H& s) -> SpectrumPoints { return s.points(); },
        with_damaged_file_raises(kDadPointsDoc).c_str());
    def_text_and_fields(cls, kName);
    // Gives the axis as the Python object that was passed in; the converted doubles are not kept.
    def_instance_field(cls, kName, "wavelength_arr", [](const H& s) { return s.wavelength_arr; });
}

}  // namespace vesk::bindings::qual
