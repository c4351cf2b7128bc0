// vesk_data_access.qual: qualitative and DAD analyses, their spectra, the acquisition
// conditions that group the spectra, and the chromatograms computed across them.
//
// An analysis keeps the core's spectrum index block and, for a qualitative one, the core's
// grouping of its conditions. Python objects for the entries (SpectrumIndex with its
// description) are made on first need and kept, so that an analysis of many thousand spectra
// costs little more than its block, and every object handed out for one entry is the same one.
// Chromatograms are computed in the core from per-spectrum class ids and per-class flags; the
// result lists are built in one pass.
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/dad_chromatograms.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "vesk_data_access/qual/acquisition_condition.hpp"
#include "vesk_data_access/qual/condition_matching.hpp"
#include "vesk_data_access/qual/spectrum.hpp"

namespace py = pybind11;
namespace va = vesk::analysis;

namespace vesk::bindings::qual {
namespace {

// ---------------------------------------------------------------- arguments

// A ValueRange argument as a window; anything else is refused before the file is touched.
va::Window window_of(const py::object& range, const char* argument) {
    if (!PyObject_TypeCheck(range.ptr(), common().value_range_type)) {
        throw py::type_error(std::string(argument) + " must be ValueRange, not " +
                             Py_TYPE(range.ptr())->tp_name);
    }
    return {as_double(range.attr("min")), as_double(range.attr("max"))};
}

std::optional<va::Window> optional_window_of(const py::object& range, const char* argument) {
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

// An index into a list of `size`: negative ones and ones beyond the end are refused alike.
std::size_t checked_index(const IndexArg& index, std::size_t size) {
    const std::optional<std::size_t> position = index.position_in(size);
    if (!position) {
        raise_exception("Index out of range");
    }
    return *position;
}

std::string decimal(const py::handle& value) {
    return py::cast<std::string>(py::str(value));
}

// ---------------------------------------------------------------- the two analyses

// What the core computations of an analysis read: made by one read and never changed, so a
// computation running with the GIL released keeps it alive through its own reference, even
// when another thread reads the analysis again meanwhile.
struct SpectraData {
    va::SpectrumIndexBlock block;
    va::ConditionGroups groups;  // qualitative analyses only

    // Built on first need by whichever thread needs it first; needs no GIL.
    [[nodiscard]] const va::SpectrumTable& table() const {
        std::call_once(table_once_,
                       [this] { table_.emplace(block.entries, groups.spectrum_class); });
        return *table_;
    }
    // Built on first need with the GIL released (it sorts every spectrum); afterwards a search
    // is a few binary searches, quicker than releasing the GIL, so the caller holds it.
    [[nodiscard]] const va::NearestIndex& nearest() const {
        if (!nearest_ready_.load(std::memory_order_acquire)) {
            py::gil_scoped_release release;
            std::call_once(nearest_once_, [this] {
                nearest_.emplace(table());
                nearest_ready_.store(true, std::memory_order_release);
            });
        }
        return *nearest_;
    }

  private:
    mutable std::once_flag table_once_;
    mutable std::optional<va::SpectrumTable> table_;
    mutable std::once_flag nearest_once_;
    mutable std::optional<va::NearestIndex> nearest_;
    mutable std::atomic<bool> nearest_ready_ = false;
};

// The Python objects of the entries, made on first need.
struct EntryObjects {
    std::vector<py::object> entries;  // one SpectrumIndex for each spectrum
    py::object entry_list;            // every entry, once asked for
};

// What QualAnalysis and DADAnalysis share: the function, the reader and the reading of the
// block.
struct AnalysisHandle {
    py::object function_index;
    py::object index;
    py::object reader;
    std::shared_ptr<const SpectraData> data = std::make_shared<SpectraData>();

    FunctionIndexHandle& function() const {
        return handle_or_missing<FunctionIndexHandle>(function_index, "FunctionIndex", "reader");
    }
    QualDescriptionHandle& qual_description() const {
        const py::object& description = function().description().qual_description;
        return assigned_or_missing(description, "FunctionDescription",
                                   mangled("FunctionDescription", "qual_description"))
            .cast<QualDescriptionHandle&>();
    }
    [[nodiscard]] std::size_t count() const { return data->block.entries.size(); }

    // The block at the function's position; `on_description` sees each description as read.
    [[nodiscard]] std::shared_ptr<SpectraData> read_block(
        const std::function<void(const records::SpectrumDescription&)>& on_description = {}) const {
        const std::int64_t position = function().position;
        auto fresh = std::make_shared<SpectraData>();
        fresh->block = with_reader(reader.cast<ReaderHandle&>(), [&](io::Reader& r) {
            return va::read_spectrum_index_block(r, position, on_description);
        });
        return fresh;
    }

    // A new SpectrumIndex sharing the core entry's description.
    std::pair<py::object, SpectrumDescriptionHandle*> new_entry(const SpectraData& d,
                                                                std::size_t i) const {
        const structure::SpectrumIndexEntry& e = d.block.entries[i];
        auto description = std::make_shared<SpectrumDescriptionHandle>();
        description->core = e.spectrum_description;
        auto entry = std::make_shared<SpectrumIndexHandle>();
        entry->reader = reader;
        entry->position = e.position;
        entry->profile_position = e.profile_position;
        entry->spectrum_description = py::cast(description);
        return {py::cast(entry), description.get()};
    }

    [[nodiscard]] std::string text_prefix() const {
        return "[" + decimal(index) + "] " + std::to_string(count()) + " spectra";
    }
};

template <typename Analysis>
py::object entry_of(Analysis& self, std::size_t i) {
    if (!self.objects.entries[i]) {
        self.make_entry(*self.data, self.objects, i);
    }
    return self.objects.entries[i];
}

template <typename Analysis>
py::object all_entries(Analysis& self) {
    if (!self.objects.entry_list) {
        py::list list(self.objects.entries.size());
        for (std::size_t i = 0; i < self.objects.entries.size(); ++i) {
            list[i] = entry_of(self, i);
        }
        self.objects.entry_list = list;
    }
    return self.objects.entry_list;
}

// A new read is built aside and takes the place of the old one in a few moves, with no Python
// code running in between, so no other thread meets an analysis half read.
template <typename Analysis, typename Objects>
void replace(Analysis& self, std::shared_ptr<const SpectraData> data, Objects& objects) {
    self.data.swap(data);
    std::swap(self.objects, objects);
}

struct QualAnalysisHandle : AnalysisHandle {
    // An entry made so far, with what its link is checked against at every matching: the
    // condition object linked when it was made and the C++ objects behind the two (the entry
    // and `condition` keep them alive).
    struct MadeEntry {
        std::size_t index;
        SpectrumDescriptionHandle* description;
        py::object condition;
        ConditionHandle* handle;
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
        auto* handle = &condition.cast<ConditionHandle&>();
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
            read_block([&](const records::SpectrumDescription& d) { grouping.add(d); });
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
                o.class_objects[k] =
                    py::cast(condition_from_record(record.cast<AcquisitionConditionHandle&>()));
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
                const ConditionHandle* plain = plain_condition(object, c.condition_type);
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
            const ConditionHandle* plain = plain_condition(now, c.condition_type);
            c.add(plain != nullptr ? plain->core.get() : nullptr, now);
        }
        return c;
    }

    py::object stored_trace(const py::object& condition, const py::object& range,
                            va::StoredTrace which) const {
        const std::optional<va::Window> window = optional_window_of(range, "retention_time_range");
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
        auto lists = with_reader(reader.cast<ReaderHandle&>(), [&](io::Reader& r) {
            return va::multiple_xic(r, d->block.entries, classes.spectrum_class(), requests);
        });
        py::list out(lists.size());
        for (std::size_t j = 0; j < lists.size(); ++j) {
            out[j] = spectrum_based_points(lists[j]);
        }
        return out;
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

using Spectra = std::span<const structure::SpectrumIndexEntry>;
using Axis = std::optional<std::span<const double>>;

struct DadAnalysisHandle : AnalysisHandle {
    EntryObjects objects;

    void make_entry(const SpectraData& d, EntryObjects& o, std::size_t i) const {
        o.entries[i] = new_entry(d, i).first;
    }

    void read() {
        std::shared_ptr<SpectraData> fresh = read_block();
        EntryObjects o;
        o.entries.resize(fresh->block.entries.size());
        replace(*this, std::move(fresh), o);
    }

    // The wavelength axis: the description's list when it was made (a caller may have changed
    // it), else the stored values.
    std::optional<std::vector<double>> wavelengths() const {
        QualDescriptionHandle& description = qual_description();
        if (description.wavelength_arr) {
            if (description.wavelength_arr.is_none()) {
                return std::nullopt;
            }
            return doubles_of(description.wavelength_arr);
        }
        return description.core->wavelength_arr;
    }

    template <typename Compute>
    py::object chromatogram(Compute&& compute) const {
        const std::optional<std::vector<double>> axis = wavelengths();
        Axis view;
        if (axis) {
            view = std::span<const double>(*axis);
        }
        const std::shared_ptr<const SpectraData> d = data;
        auto points = with_reader(reader.cast<ReaderHandle&>(), [&](io::Reader& r) {
            return compute(r, Spectra(d->block.entries), view);
        });
        return spectrum_based_points(points);
    }

    py::object find_nearest(const py::object& retention_time) {
        const double target = as_double(retention_time);
        const std::shared_ptr<const SpectraData> d = data;
        const std::int64_t found = d->nearest().find(d->block.entries, {}, {}, {}, target);
        if (found < 0) {
            raise_exception("No spectrum has retention time information.");
        }
        return spectrum(static_cast<std::size_t>(found), py::int_(found));
    }

    py::object spectrum(std::size_t i, py::object index) {
        py::object wavelength_arr = qual_description().wavelengths();
        return py::cast(make_dad_spectrum(entry_of(*this, i), std::move(index), wavelength_arr));
    }
};

template <typename Handle>
std::shared_ptr<Handle> create_analysis(py::object function_index, py::object index) {
    auto self = std::make_shared<Handle>();
    self->function_index = std::move(function_index);
    self->index = std::move(index);
    self->reader = self->function().reader;
    self->read();
    return self;
}

// ---------------------------------------------------------------- help texts and types

using RangeArg = Typed<"vesk_data_access.common.ValueRange">;
using OptionalRangeArg = Typed<"vesk_data_access.common.ValueRange | None">;
using FloatArg = Typed<"float">;
using ConditionArg = Typed<"vesk_data_access.qual.AcquisitionCondition">;
using OptionArg = Typed<"vesk_data_access.qual.ChromatogramFilterOption">;
using Chromatogram = Typed<"list[vesk_data_access.common.SpectrumBasedChromatogramPoint]">;

// What the help texts of QualAnalysis and DADAnalysis say differently.
struct AnalysisDoc {
    const char* index;
    const char* spectrum;  // the class get_spectrum gives
    const char* text;
};

constexpr AnalysisDoc kQualDoc = {
    "The index given to Measurement.get_qual_analysis().",
    "Spectrum",
    "The text form: \"[0] 240 spectra, 2 spectrum conditions\".",
};

constexpr AnalysisDoc kDadDoc = {
    "The index given to Measurement.get_dad_analysis().",
    "DADSpectrum",
    "The text form: \"[0] 240 spectra\".",
};

std::string get_spectrum_doc(const char* spectrum) {
    return std::string("A new ") + spectrum +
           " for the index-th spectrum; its points are decoded when first asked\nfor.\n\n"
           "Args:\n"
           "    index: 0 to get_spectra_count() - 1, as an int or anything operator.index()\n"
           "        takes; negative indices are refused.\n\n"
           "Raises:\n"
           "    Exception: \"Index out of range\".\n"
           "    TypeError: index has no integer value.";
}

// The help text of find_nearest_spectrum: `summary` its first line, `condition_arg` the help
// of its condition argument (if any), `none_of` which spectra lack a retention time when it
// fails.
std::string nearest_doc(const char* summary, const char* condition_arg, const char* none_of) {
    return std::string(summary) +
           "\n\n"
           "Only spectra with a retention time count; of equally near ones the lowest index "
           "wins.\n\n"
           "Args:\n" +
           condition_arg +
           "    retention_time: the target retention time (minutes).\n\n"
           "Raises:\n"
           "    Exception: \"No spectrum has retention time information.\" when " +
           none_of +
           "\n"
           "        has a retention time, or none is nearer than the largest float (a NaN or\n"
           "        infinite target).\n"
           "    TypeError: retention_time is no number.";
}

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

constexpr const char* kAnalysisSupplementalDoc =
    "Further properties of the function, name to value text: the same dictionary on every\n"
    "call, empty when the file stores none.";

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
    VeskException: a spectrum is damaged.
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
    VeskException: a spectrum is damaged.
    ValueError: the file is closed.)doc";

constexpr const char* kDadAnalysisClassDoc =
    R"doc(One diode-array (DAD) function of a measurement: spectra over a wavelength axis.

Got from Measurement.get_dad_analysis(); the class cannot be called (it raises
Exception("Inaccessible due to protection level")). The function's spectrum index block
is read when the analysis is made; chromatograms and spectrum points decode the spectra
from the file.

Retention times are in minutes, wavelengths in nm.)doc";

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
    VeskException: a spectrum is damaged.
    ValueError: the file is closed.)doc";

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
    VeskException: a spectrum is damaged.
    ValueError: the file is closed.)doc";

constexpr const char* kFilterOptionClassDoc =
    R"doc(ChromatogramFilterOption(acquisition_condition: AcquisitionCondition, extract_mz_range: ValueRange, retention_time_range: ValueRange | None = None)

One extracted-ion chromatogram request, for QualAnalysis.get_xic and get_multiple_xic.

The option keeps the objects it is given and checks nothing; the XIC methods check what
they read when they are called, so a changed option takes effect at the next call.

Args:
    acquisition_condition: selects the spectra whose condition equals it.
    extract_mz_range: the m/z window summed in each spectrum, both ends included.
    retention_time_range: the retention-time window (minutes), both ends included; None
        takes every spectrum with a retention time.)doc";

// ---------------------------------------------------------------- the classes

// What both analyses begin with, in their members' order: the guard, the factory and
// `__read`, the properties `index` and `supplemental_properties`, the class's own properties
// (`more_properties`), then get_spectra_count and get_spectrum (which gives a `SpectrumClass`).
template <typename SpectrumClass, typename Handle, typename More>
void def_analysis_start(HandleClass<Handle>& cls, const char* name, const AnalysisDoc& doc,
                        More&& more_properties) {
    add_construction_guard(cls);
    def_classmethod(
        cls, mangled(name, "create_instance"),
        [](const py::object& /*cls*/, py::object function_index, py::object index) {
            return create_analysis<Handle>(std::move(function_index), std::move(index));
        },
        py::arg("function_index"), py::arg("index"));
    cls.def(mangled(name, "read").c_str(), [](Handle& self) { self.read(); });
    def_readonly(
        cls, "index", [](const Handle& s) { return s.index; }, "int", doc.index);
    def_readonly(
        cls, "supplemental_properties",
        [](const Handle& s) {
            QualDescriptionHandle& d = s.qual_description();
            return d.supplemental.get(d.core->supplemental_properties);
        },
        "dict[str, str]", kAnalysisSupplementalDoc);
    more_properties(cls);
    cls.def(
        "get_spectra_count", [](const Handle& s) { return s.count(); }, "The number of spectra.");
    cls.def(
        "get_spectrum",
        [](Handle& s, const IndexArg& index) -> SpectrumClass {
            return s.spectrum(checked_index(index, s.count()), index.value);
        },
        py::arg("index"), get_spectrum_doc(doc.spectrum).c_str());
}

template <typename Handle>
void def_analysis_fields(HandleClass<Handle>& cls, const char* name) {
    def_instance_field(cls, name, "function_index",
                       [](const Handle& s) { return s.function_index; });
    def_instance_field(cls, name, "index", [](const Handle& s) { return s.index; });
    def_instance_field(cls, name, "reader", [](const Handle& s) { return s.reader; });
    def_instance_field(cls, name, "spectrum_index_list", [](Handle& s) { return all_entries(s); });
}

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
        py::arg("chromatogram_filter_option"), kXicDoc);
    cls.def(
        "get_multiple_xic",
        [](H & s, const Typed<"collections.abc.Sequence[vesk_data_access.qual."
                              "ChromatogramFilterOption]">& options)
            -> Typed<"list[list[vesk_data_access.common.SpectrumBasedChromatogramPoint]]"> {
            return s.multiple_xic(options);
        },
        py::arg("chromatogram_filter_options"), kMultipleXicDoc);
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

void define_dad_analysis(py::module_& m) {
    constexpr const char* kName = "DADAnalysis";
    using H = DadAnalysisHandle;
    HandleClass<H> cls(m, kName, kDadAnalysisClassDoc);
    def_analysis_start<Typed<"vesk_data_access.qual.DADSpectrum">>(cls, kName, kDadDoc,
                                                                   [](HandleClass<H>&) {});
    cls.def(
        "get_chromatogram",
        [](const H& s, const RangeArg& range) -> Chromatogram {
            const va::Window w = window_of(range, "extract_wavelength_range");
            return s.chromatogram([&](io::Reader& r, Spectra spectra, Axis axis) {
                return va::dad_chromatogram(r, spectra, axis, w.min, w.max);
            });
        },
        py::arg("extract_wavelength_range"), kDadChromatogramDoc);
    cls.def(
        "get_max_plot",
        [](const H& s, const RangeArg& range, const FloatArg& tolerance_arg) -> Chromatogram {
            const double tolerance = as_double(tolerance_arg);
            const va::Window w = window_of(range, "extract_wavelength_range");
            return s.chromatogram([&](io::Reader& r, Spectra spectra, Axis axis) {
                return va::dad_max_plot(r, spectra, axis, w.min, w.max, tolerance);
            });
        },
        py::arg("extract_wavelength_range"), py::arg("wavelength_tolerance"), kMaxPlotDoc);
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
    def_analysis_fields(cls, kName);
}

// ---------------------------------------------------------------- ChromatogramFilterOption

struct FilterOptionHandle {
    py::object extract_mz_range;
    py::object acquisition_condition;
    py::object retention_time_range;

    [[nodiscard]] std::string text() const {
        std::string out = "[AcquisitionCondition] " + decimal(acquisition_condition) +
                          ", [Extract m/z Range] " + decimal(extract_mz_range);
        if (!retention_time_range.is_none()) {
            out += ", [Retention Time Range] " + decimal(retention_time_range);
        }
        return out;
    }
};

void define_filter_option(py::module_& m) {
    constexpr const char* kName = "ChromatogramFilterOption";
    using H = FilterOptionHandle;
    HandleClass<H> cls(m, kName, kFilterOptionClassDoc);
    refuse_base_allocation(cls);
    cls.def(py::init([](ConditionArg acquisition_condition, RangeArg extract_mz_range,
                        OptionalRangeArg retention_time_range) {
                return std::make_shared<H>(H{std::move(extract_mz_range),
                                             std::move(acquisition_condition),
                                             std::move(retention_time_range)});
            }),
            py::arg("acquisition_condition"), py::arg("extract_mz_range"),
            py::arg("retention_time_range") = py::none(),
            "Keeps the three objects as given; see help(ChromatogramFilterOption).");
    const auto property = [&](const char* field, py::object H::*member, const char* type,
                              const char* doc) {
        auto get = [member](const H& s) { return s.*member; };
        def_property_typed(
            cls, field, get, [member](H& s, py::object value) { s.*member = std::move(value); },
            type, doc);
        def_instance_field(cls, kName, field, get);
    };
    property("extract_mz_range", &H::extract_mz_range, "vesk_data_access.common.ValueRange",
             "The m/z window summed in each spectrum, both ends included; settable, unchecked.");
    property("acquisition_condition", &H::acquisition_condition,
             "vesk_data_access.qual.AcquisitionCondition",
             "Selects the spectra whose condition equals it; settable, unchecked.");
    property("retention_time_range", &H::retention_time_range,
             "vesk_data_access.common.ValueRange | None",
             "The retention-time window (minutes), both ends included, or None for every\n"
             "spectrum with a retention time; settable, unchecked.");
    constexpr const char* kText =
        "The text form: \"[AcquisitionCondition] MS1+, [Extract m/z Range] 195.08500 to\n"
        "195.09000\", then \", [Retention Time Range] ...\" when one is set.";
    cls.def(
        "__str__", [](const H& s) { return s.text(); }, kText);
    cls.def(
        "__repr__", [](const H& s) { return s.text(); }, kText);
}

}  // namespace
}  // namespace vesk::bindings::qual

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
    vq::define_conditions(m);
    vq::define_filter_option(m);
}
