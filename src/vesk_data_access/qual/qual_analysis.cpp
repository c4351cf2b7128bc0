// QualAnalysis: one qualitative function, its spectra grouped by acquisition condition, and the
// TIC, BPC and XIC chromatograms across them. Chromatograms are computed in the core from
// per-spectrum class ids and per-class flags (condition_matching.hpp decides the flags); the
// result lists are built in one pass.
#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/multiple_xic.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "bindings/damaged_file_doc.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "vesk_data_access/qual/analysis.hpp"
#include "vesk_data_access/qual/condition_matching.hpp"
#include "vesk_data_access/qual/conditions.hpp"
#include "vesk_data_access/qual/module.hpp"
#include "vesk_data_access/qual/spectrum.hpp"

namespace vesk::bindings::qual {
namespace {

std::optional<vesk::Window> optional_window_of(const py::object& range, const char* argument) {
    if (range.is_none()) {
        return std::nullopt;
    }
    if (!PyObject_TypeCheck(range.ptr(), common().value_range_type)) {
        throw py::type_error(std::string(argument) + " must be ValueRange or None, not " +
                             Py_TYPE(range.ptr())->tp_name);
    }
    return window_of(range, argument);
}

// A computation over the analysis's own data (its snapshot keeps it alive), with the GIL
// released; the file is not touched, so the reader's lock is not needed.
template <typename Work>
decltype(auto) without_gil(Work&& work) {
    py::gil_scoped_release release;
    return std::forward<Work>(work)();
}

// The lists of an XIC batch, each made at its final length and filled stretch by stretch as the
// core decodes, so no point is held twice. The reader's lock is taken for each stretch, not for
// the whole call: between stretches the GIL is held to make the points, and code that runs then
// (a finalizer) may read the same file. No point depends on it, as every spectrum is read from
// its own position. The lists are kept from the garbage collector until they are complete.
py::object xic_lists(QepFileReaderHandle& reader, va::XicBatch& batch) {
    const CommonApi& api = common();
    std::vector<py::object> lists(batch.request_count());
    for (std::size_t j = 0; j < lists.size(); ++j) {
        lists[j] = checked(PyList_New(static_cast<Py_ssize_t>(batch.length(j))));
        PyObject_GC_UnTrack(lists[j].ptr());
    }
    std::vector<Py_ssize_t> filled(lists.size(), 0);
    while (with_reader(reader, [&](format::TaggedReader& r) { return batch.decode_next(r); })) {
        for (const va::XicBatch::Run& run : batch.runs()) {
            const SpectrumBasedChromatogramPoint* spectra =
                batch.spectra().data() + run.first_spectrum;
            const auto n = static_cast<Py_ssize_t>(run.spectra);
            for (std::size_t k = 0; k < run.requests.size(); ++k) {
                const std::uint32_t j = run.requests[k];
                const Point* values = batch.values().data() + run.first_value + k * run.spectra;
                if (api.fill_spectrum_based_chromatogram_points(lists[j].ptr(), filled[j], spectra,
                                                                values, n) != 0) {
                    throw py::error_already_set();
                }
                filled[j] += n;
            }
        }
    }
    py::list out(lists.size());
    for (std::size_t j = 0; j < lists.size(); ++j) {
        PyObject_GC_Track(lists[j].ptr());
        out[j] = std::move(lists[j]);
    }
    return out;
}

struct QualAnalysisHandle : AnalysisHandle {
    // An entry made so far, with what its link is checked against at every matching: the
    // condition object linked when it was made and the C++ objects behind the two (the entry
    // and `condition` keep them alive).
    struct MadeEntry {
        std::size_t index;
        InternalSpectrumDescriptionHandle* description;
        py::object condition;
        AcquisitionConditionHandle* handle;
    };
    struct Objects : EntryObjects {
        // Per class: its condition object, the stored condition, or the own condition of the
        // class's first spectrum (null until that spectrum's entry is made).
        std::vector<py::object> class_objects;
        std::vector<MadeEntry> made;
        // The class objects in unique order; a derived list is made on first need, as it
        // makes the entries of the classes' first spectra, one per distinct condition.
        py::object unique;
        // Counts the writes of the made entries' links and the makings of their own
        // conditions' lists: while it stands still, the entries found off their class last
        // time (`moved`, positions in `made`) are still the ones, and entries made since are
        // as made. So a search need not look at every made entry.
        std::shared_ptr<std::uint64_t> changes = std::make_shared<std::uint64_t>(0);
        mutable std::optional<std::uint64_t> moved_at;
        mutable std::vector<std::size_t> moved;
    };
    Objects objects;

    void make_entry(const SpectraData& d, Objects& o, std::size_t i) const {
        auto [entry, description] = new_entry(d, i);
        py::object condition =
            d.groups.stored ? o.class_objects[static_cast<std::size_t>(d.groups.spectrum_class[i])]
                            : py::cast(condition_from_description(*description));
        description->acquisition_condition = condition;
        description->link_writes = o.changes;
        auto* handle = &condition.cast<AcquisitionConditionHandle&>();
        if (!d.groups.stored) {
            handle->list_made = o.changes;
            const auto k = static_cast<std::size_t>(d.groups.spectrum_class[i]);
            if (d.groups.first_spectrum[k] == static_cast<std::int64_t>(i)) {
                o.class_objects[k] = condition;
            }
        }
        o.made.push_back({i, description, std::move(condition), handle});
        o.entries[i] = std::move(entry);
    }

    const py::object& unique_list() {
        if (!objects.unique) {
            const SpectraData& d = *data;
            py::list list;
            for (const std::int32_t k : d.groups.unique_order) {
                const auto first = static_cast<std::size_t>(d.groups.first_spectrum[k]);
                if (!objects.entries[first]) {
                    make_entry(d, objects, first);
                }
                list.append(objects.class_objects[static_cast<std::size_t>(k)]);
            }
            objects.unique = list;
        }
        return objects.unique;
    }

    // A stored class is decided on its shared object itself; a derived class stands for its
    // spectra's own objects only while they are as they were made.
    [[nodiscard]] bool as_made(const SpectraData& d, const MadeEntry& e) const {
        return e.description->acquisition_condition.ptr() == e.condition.ptr() &&
               (d.groups.stored || !e.handle->has_list());
    }
    const std::vector<std::size_t>& moved_entries(const SpectraData& d) const {
        if (objects.moved_at != *objects.changes) {
            objects.moved.clear();
            for (std::size_t m = 0; m < objects.made.size(); ++m) {
                if (!as_made(d, objects.made[m])) {
                    objects.moved.push_back(m);
                }
            }
            objects.moved_at = *objects.changes;
        }
        return objects.moved;
    }

    void read() {
        // A function without a qualitative description still fails on its block first.
        if (!function().description().qual_description) {
            (void)read_block();
        }
        QualDescriptionHandle& description = qual_description();
        // Grouped as they are read, while each description is at hand.
        va::ConditionGrouping grouping(*description.core);
        std::shared_ptr<SpectraData> fresh =
            read_block([&](const records::InternalSpectrumDescription& d) { grouping.add(d); });
        fresh->groups = grouping.finish();
        Objects o;
        o.entries.resize(fresh->block.entries.size());
        o.class_objects.resize(fresh->groups.values.size());
        if (fresh->groups.stored) {
            description.build_condition_lists();
            const py::object& stored = description.condition_list;
            py::list list;
            for (std::size_t k = 0; k < fresh->groups.values.size(); ++k) {
                py::object record = stored[py::int_(k)];
                o.class_objects[k] = py::cast(
                    condition_from_record(record.cast<InternalAcquisitionConditionHandle&>()));
                list.append(o.class_objects[k]);
            }
            o.unique = list;
        }
        replace(*this, std::move(fresh), o);
    }

    ConditionClasses condition_classes(const SpectraData& d) const {
        ConditionClasses c(d.block.entries, d.table(), d.groups.spectrum_class);
        c.condition_type = condition_type();
        c.reserve(d.groups.values.size());
        for (std::size_t k = 0; k < d.groups.values.size(); ++k) {
            const py::object& object = objects.class_objects[k];
            if (d.groups.stored) {
                const AcquisitionConditionHandle* plain = plain_condition(object, c.condition_type);
                c.add(plain != nullptr ? plain->core.get() : nullptr, object);
            } else {
                // The first spectrum's own object decides for the class while it is as made
                // (a caller's condition may be that very object); otherwise, or before it is
                // made, a stand-in of the class value does.
                const bool plain = object && plain_condition(object, c.condition_type) != nullptr;
                c.add(&d.groups.values[k], plain ? object : py::object());
            }
        }
        for (const std::size_t m : moved_entries(d)) {
            const MadeEntry& e = objects.made[m];
            const py::object& now = e.description->acquisition_condition;
            c.move(e.index, static_cast<std::int32_t>(c.size()));
            const AcquisitionConditionHandle* plain = plain_condition(now, c.condition_type);
            c.add(plain != nullptr ? plain->core.get() : nullptr, now);
        }
        return c;
    }

    py::object stored_trace(const py::object& condition, const py::object& range,
                            va::StoredTrace which) const {
        const std::optional<vesk::Window> window =
            optional_window_of(range, "retention_time_range");
        const std::shared_ptr<const SpectraData> d = data;
        ConditionClasses classes = condition_classes(*d);
        const std::vector<std::uint8_t> matches = classes.equal_to(condition);
        auto points = without_gil([&] {
            return va::stored_trace(d->table(), classes.spectrum_class(), matches, classes.moved(),
                                    window, which);
        });
        return spectrum_based_points(points);
    }

    py::object multiple_xic(const py::object& options) const {
        const Py_ssize_t n = options.is_none() ? 0 : PyObject_Length(options.ptr());
        if (n < 0) {
            throw py::error_already_set();
        }
        if (n == 0) {
            raise_exception("chromatogram_filter_options is null or empty");
        }
        std::vector<py::object> conditions;
        std::vector<py::object> options_list;
        for (Py_ssize_t j = 0; j < n; ++j) {
            py::object option = checked(PyObject_GetItem(options.ptr(), py::int_(j).ptr()));
            if (option.is_none()) {
                raise_exception("element of chromatogram_filter_options should not be null");
            }
            py::object condition = option.attr("acquisition_condition");
            if (condition.is_none()) {
                raise_exception("acquisition_condition should not be null");
            }
            conditions.push_back(std::move(condition));
            options_list.push_back(std::move(option));
        }
        py::object condition_set = checked(PySet_New(nullptr));
        for (const py::object& condition : conditions) {
            if (PySet_Add(condition_set.ptr(), condition.ptr()) != 0) {
                throw py::error_already_set();
            }
        }
        std::vector<va::XicRequest> requests(options_list.size());
        for (std::size_t j = 0; j < options_list.size(); ++j) {
            requests[j].mz =
                window_of(options_list[j].attr("extract_mz_range"), "extract_mz_range");
            requests[j].retention_time = optional_window_of(
                options_list[j].attr("retention_time_range"), "retention_time_range");
        }
        const std::shared_ptr<const SpectraData> d = data;
        ConditionClasses classes = condition_classes(*d);
        std::vector<std::vector<std::uint8_t>> served =
            classes.served_by(conditions, condition_set);
        for (std::size_t j = 0; j < requests.size(); ++j) {
            requests[j].class_matches = std::move(served[j]);
        }
        va::XicBatch batch = without_gil(
            [&] { return va::XicBatch(d->block.entries, classes.spectrum_class(), requests); });
        return xic_lists(reader.cast<QepFileReaderHandle&>(), batch);
    }

    py::object find_nearest(const py::object& condition, const py::object& retention_time) {
        const double target = as_double(retention_time);
        const std::shared_ptr<const SpectraData> d = data;
        ConditionClasses classes = condition_classes(*d);
        const std::vector<std::uint8_t> matches = classes.equal_to(condition);
        const std::int64_t found = d->nearest().find(d->block.entries, classes.spectrum_class(),
                                                     matches, classes.moved(), target);
        if (found < 0) {
            raise_exception("No spectrum has retention time information.");
        }
        return spectrum(static_cast<std::size_t>(found), py::int_(found));
    }

    py::object spectrum(std::size_t i, py::object index) {
        return py::cast(make_spectrum(entry_of(*this, i), std::move(index)));
    }

    std::string text() const {
        // Until the list is made it holds one condition per class.
        const Py_ssize_t conditions = objects.unique
                                          ? PyObject_Length(objects.unique.ptr())
                                          : static_cast<Py_ssize_t>(data->groups.values.size());
        if (conditions < 0) {
            throw py::error_already_set();
        }
        return text_prefix() + ", " + std::to_string(conditions) + " spectrum conditions";
    }
};

// ---------------------------------------------------------------- help texts

constexpr AnalysisDoc kQualDoc = {
    "The index given to Measurement.get_qual_analysis().",
    "Spectrum",
    "The text form: \"[0] 240 spectra, 2 spectrum conditions\".",
};

// The help text of get_tic and get_bpc: `what` names the chromatogram, `intensity` the value
// each point takes.
std::string stored_trace_doc(const char* what, const char* intensity) {
    return std::string("The ") + what +
           " of the spectra of one acquisition condition.\n\n"
           "Made from the values stored with each spectrum: nothing is decoded, the file is not\n"
           "read.\n\n"
           "Args:\n"
           "    acquisition_condition: the spectra whose condition equals it take part; an\n"
           "        object that is no AcquisitionCondition matches none.\n"
           "    retention_time_range: retention-time window (minutes), both ends included; None\n"
           "        takes every spectrum.\n\n"
           "Returns:\n"
           "    One point for each spectrum taken that has a retention time, in spectrum order:\n"
           "    its index, retention time, " +
           intensity +
           " as intensity and base-peak m/z as\n"
           "    base_x_value (0.0 each when the file stores none).\n\n"
           "Raises:\n"
           "    TypeError: retention_time_range is neither a ValueRange nor None.";
}

constexpr const char* kQualAnalysisClassDoc =
    R"doc(One qualitative function of a measurement: mass spectra grouped by acquisition condition.

Got from Measurement.get_qual_analysis(); the class cannot be called (it raises
Exception("Inaccessible due to protection level")). The function's spectrum index block
and its acquisition conditions are read when the analysis is made. The spectra, TIC, BPC
and the nearest-spectrum search answer from what was read, also after the file is
closed; XICs and spectrum points decode spectra from the file.

Retention times are in minutes, x values of spectra in m/z.)doc";

constexpr const char* kUniqueConditionsDoc =
    R"doc(The function's distinct acquisition conditions: the analysis's own list.

When the file stores the function's conditions, these in stored order; otherwise one for
each distinct condition of the spectra, sorted by MS level, polarity value, then
collision energy (none first). Pass one to get_tic, get_bpc, find_nearest_spectrum or a
ChromatogramFilterOption to select the spectra of that condition.)doc";

constexpr const char* kXicDoc =
    R"doc(The extracted-ion chromatogram (XIC) that one filter option asks for.

The same as get_multiple_xic([chromatogram_filter_option])[0].

Args:
    chromatogram_filter_option: the condition, the m/z window and the retention-time
        window.

Returns:
    One point for each spectrum of the option's condition and retention-time window, in
    spectrum order: its index, retention time, the sum of the intensities inside the m/z
    window as intensity and the m/z of the window's most intense point as base_x_value
    (0.0 and 0.0 when no point lies in the window).

Raises:
    Exception: "chromatogram_filter_option is null" for None; the other checks of
        get_multiple_xic.
    TypeError: a window of the option is no ValueRange (the retention-time one may be
        None).
    ValueError: the file is closed.)doc";

constexpr const char* kMultipleXicDoc =
    R"doc(Extracted-ion chromatograms (XICs) for a batch of filter options, one list for each.

Each spectrum that any option can use is decoded once for the whole batch; each option
gets what get_xic would give for it alone. The scan of a spectrum over an m/z window
(both ends included) ends at the first point above it, the points being stored in rising
m/z.

Args:
    chromatogram_filter_options: the options, in the order of the result lists.

Returns:
    One list for each option, in option order; see get_xic for the points.

Raises:
    Exception: "chromatogram_filter_options is null or empty", "element of
        chromatogram_filter_options should not be null" or "acquisition_condition should
        not be null", checked in this order before anything is read.
    TypeError: a window of an option is no ValueRange (a retention-time one may be
        None).
    ValueError: the file is closed.)doc";

}  // namespace

// ---------------------------------------------------------------- the class

void define_qual_analysis(py::module_& m) {
    constexpr const char* kName = "QualAnalysis";
    using H = QualAnalysisHandle;
    HandleClass<H> cls(m, kName, kQualAnalysisClassDoc);
    def_analysis_start<Typed<"vesk_data_access.qual.Spectrum">>(
        cls, kName, kQualDoc, [](HandleClass<H>& c) {
            def_readonly(
                c, "unique_acquisition_conditions", [](H& s) { return s.unique_list(); },
                "list[vesk_data_access.qual.AcquisitionCondition]", kUniqueConditionsDoc);
        });
    cls.def(
        "get_tic",
        [](const H& s, const ConditionArg& condition, const OptionalRangeArg& range)
            -> Chromatogram { return s.stored_trace(condition, range, va::StoredTrace::TotalIon); },
        py::arg("acquisition_condition"), py::arg("retention_time_range") = py::none(),
        stored_trace_doc("total-ion chromatogram (TIC)", "total ion current").c_str());
    cls.def(
        "get_bpc",
        [](const H& s, const ConditionArg& condition, const OptionalRangeArg& range)
            -> Chromatogram { return s.stored_trace(condition, range, va::StoredTrace::BasePeak); },
        py::arg("acquisition_condition"), py::arg("retention_time_range") = py::none(),
        stored_trace_doc("base-peak chromatogram (BPC)", "base-peak intensity").c_str());
    cls.def(
        "get_xic",
        [](H& s, const OptionArg& option) -> Chromatogram {
            if (option.is_none()) {
                raise_exception("chromatogram_filter_option is null");
            }
            py::list one;
            one.append(option);
            return py::object(s.multiple_xic(one)[py::int_(0)]);
        },
        py::arg("chromatogram_filter_option"), with_damaged_file_raises(kXicDoc).c_str());
    cls.def(
        "get_multiple_xic",
        [](H & s, const Typed<"collections.abc.Sequence[vesk_data_access.qual."
                              "ChromatogramFilterOption]">& options)
            -> Typed<"list[list[vesk_data_access.common.SpectrumBasedChromatogramPoint]]"> {
            return s.multiple_xic(options);
        },
        py::arg("chromatogram_filter_options"), with_damaged_file_raises(kMultipleXicDoc).c_str());
    cls.def(
        "find_nearest_spectrum",
        [](H & s, const ConditionArg& condition,
           const FloatArg& retention_time) -> Typed<"vesk_data_access.qual.Spectrum"> {
            return s.find_nearest(condition, retention_time);
        },
        py::arg("acquisition_condition"), py::arg("retention_time"),
        nearest_doc("The spectrum of one acquisition condition nearest to a retention time, as a "
                    "new\nSpectrum.",
                    "    acquisition_condition: the spectra whose condition equals it take part.\n",
                    "no spectrum of the condition")
            .c_str());
    cls.def(
        "__str__", [](const H& s) { return s.text(); }, kQualDoc.text);
    cls.def(
        "__repr__", [](const H& s) { return s.text(); }, kQualDoc.text);
    def_analysis_fields(cls, kName);
    def_instance_field(cls, kName, "unique_acquisition_conditions",
                       [](H& s) { return s.unique_list(); });
}

}  // namespace vesk::bindings::qual
