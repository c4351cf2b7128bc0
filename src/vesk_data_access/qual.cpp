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
#include "analysis/multiple_xic.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qual_conditions.hpp"
#include "bindings/qual_matching.hpp"
#include "bindings/qual_spectra.hpp"
#include "bindings/reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"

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

// The lists of an XIC batch, each made at its final length and filled stretch by stretch as the
// core decodes, so no point is held twice. The reader's lock is taken for each stretch, not for
// the whole call: between stretches the GIL is held to make the points, and code that runs then
// (a finalizer) may read the same file. No point depends on it, as every spectrum is read from
// its own position. The lists are kept from the garbage collector until they are complete.
py::object xic_lists(ReaderHandle& reader, va::XicBatch& batch) {
    const CommonApi& api = common();
    std::vector<py::object> lists(batch.request_count());
    for (std::size_t j = 0; j < lists.size(); ++j) {
        lists[j] = checked(PyList_New(static_cast<Py_ssize_t>(batch.length(j))));
        PyObject_GC_UnTrack(lists[j].ptr());
    }
    std::vector<Py_ssize_t> filled(lists.size(), 0);
    while (with_reader(reader, [&](io::Reader& r) { return batch.decode_next(r); })) {
        for (const va::XicBatch::Run& run : batch.runs()) {
            const SpectrumBasedPoint* spectra = batch.spectra().data() + run.first_spectrum;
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

// A computation over the analysis's own data (its snapshot keeps it alive), with the GIL
// released; the file is not touched, so the reader's lock is not needed.
template <typename Work>
decltype(auto) without_gil(Work&& work) {
    py::gil_scoped_release release;
    return std::forward<Work>(work)();
}

// An index into a list of `size`: negative ones and ones beyond the end are refused alike.
std::size_t checked_index(const py::object& index, std::size_t size) {
    if (!PyLong_Check(index.ptr())) {
        throw py::type_error(std::string("list indices must be integers or slices, not ") +
                             Py_TYPE(index.ptr())->tp_name);
    }
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
    if (overflow != 0 || value < 0 || static_cast<unsigned long long>(value) >= size) {
        raise_exception("Index out of range");
    }
    return static_cast<std::size_t>(value);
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
        va::XicBatch batch = without_gil(
            [&] { return va::XicBatch(d->block.entries, classes.spectrum_class(), requests); });
        return xic_lists(reader.cast<ReaderHandle&>(), batch);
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

// What both analyses begin with, in their members' order: the guard, the factory and
// `__read`, the properties `index` and `supplemental_properties`, the class's own properties
// (`more_properties`), then get_spectra_count and get_spectrum.
template <typename Handle, typename More>
void def_analysis_start(HandleClass<Handle>& cls, const char* name, More&& more_properties) {
    add_construction_guard(cls);
    def_classmethod(
        cls, mangled(name, "create_instance"),
        [](const py::object& /*cls*/, py::object function_index, py::object index) {
            return create_analysis<Handle>(std::move(function_index), std::move(index));
        },
        py::arg("function_index"), py::arg("index"));
    cls.def(mangled(name, "read").c_str(), [](Handle& self) { self.read(); });
    cls.def_property_readonly("index", [](const Handle& s) { return s.index; });
    cls.def_property_readonly("supplemental_properties", [](const Handle& s) {
        QualDescriptionHandle& d = s.qual_description();
        return d.supplemental.get(d.core->supplemental_properties);
    });
    more_properties(cls);
    cls.def("get_spectra_count", [](const Handle& s) { return s.count(); });
    cls.def(
        "get_spectrum",
        [](Handle& s, const py::object& index) {
            return s.spectrum(checked_index(index, s.count()), index);
        },
        py::arg("index"));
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
    HandleClass<H> cls(m, kName);
    def_analysis_start(cls, kName, [](HandleClass<H>& c) {
        c.def_property_readonly("unique_acquisition_conditions",
                                [](H& s) { return s.unique_list(); });
    });
    cls.def(
        "get_tic",
        [](const H& s, const py::object& condition, const py::object& range) {
            return s.stored_trace(condition, range, va::StoredTrace::TotalIon);
        },
        py::arg("acquisition_condition"), py::arg("retention_time_range") = py::none());
    cls.def(
        "get_bpc",
        [](const H& s, const py::object& condition, const py::object& range) {
            return s.stored_trace(condition, range, va::StoredTrace::BasePeak);
        },
        py::arg("acquisition_condition"), py::arg("retention_time_range") = py::none());
    cls.def(
        "get_xic",
        [](H& s, const py::object& option) -> py::object {
            if (option.is_none()) {
                raise_exception("chromatogram_filter_option is null");
            }
            py::list one;
            one.append(option);
            return s.multiple_xic(one)[py::int_(0)];
        },
        py::arg("chromatogram_filter_option"));
    cls.def(
        "get_multiple_xic", [](H& s, const py::object& options) { return s.multiple_xic(options); },
        py::arg("chromatogram_filter_options"));
    cls.def(
        "find_nearest_spectrum",
        [](H& s, const py::object& condition, const py::object& retention_time) {
            return s.find_nearest(condition, retention_time);
        },
        py::arg("acquisition_condition"), py::arg("retention_time"));
    cls.def("__str__", [](const H& s) { return s.text(); });
    cls.def("__repr__", [](const H& s) { return s.text(); });
    def_analysis_fields(cls, kName);
    def_instance_field(cls, kName, "unique_acquisition_conditions",
                       [](H& s) { return s.unique_list(); });
}

void define_dad_analysis(py::module_& m) {
    constexpr const char* kName = "DADAnalysis";
    using H = DadAnalysisHandle;
    HandleClass<H> cls(m, kName);
    def_analysis_start(cls, kName, [](HandleClass<H>&) {});
    cls.def(
        "get_chromatogram",
        [](const H& s, const py::object& range) {
            const va::Window w = window_of(range, "extract_wavelength_range");
            return s.chromatogram([&](io::Reader& r, Spectra spectra, Axis axis) {
                return va::dad_chromatogram(r, spectra, axis, w.min, w.max);
            });
        },
        py::arg("extract_wavelength_range"));
    cls.def(
        "get_max_plot",
        [](const H& s, const py::object& range, const py::object& tolerance_arg) {
            const double tolerance = as_double(tolerance_arg);
            const va::Window w = window_of(range, "extract_wavelength_range");
            return s.chromatogram([&](io::Reader& r, Spectra spectra, Axis axis) {
                return va::dad_max_plot(r, spectra, axis, w.min, w.max, tolerance);
            });
        },
        py::arg("extract_wavelength_range"), py::arg("wavelength_tolerance"));
    cls.def(
        "find_nearest_spectrum",
        [](H& s, const py::object& retention_time) { return s.find_nearest(retention_time); },
        py::arg("retention_time"));
    cls.def("__str__", [](const H& s) { return s.text_prefix(); });
    cls.def("__repr__", [](const H& s) { return s.text_prefix(); });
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
    HandleClass<H> cls(m, kName);
    refuse_base_allocation(cls);
    cls.def(py::init([](py::object acquisition_condition, py::object extract_mz_range,
                        py::object retention_time_range) {
                return std::make_shared<H>(H{std::move(extract_mz_range),
                                             std::move(acquisition_condition),
                                             std::move(retention_time_range)});
            }),
            py::arg("acquisition_condition"), py::arg("extract_mz_range"),
            py::arg("retention_time_range") = py::none());
    const auto property = [&](const char* field, py::object H::*member) {
        auto get = [member](const H& s) { return s.*member; };
        cls.def_property(field, get,
                         [member](H& s, py::object value) { s.*member = std::move(value); });
        def_instance_field(cls, kName, field, get);
    };
    property("extract_mz_range", &H::extract_mz_range);
    property("acquisition_condition", &H::acquisition_condition);
    property("retention_time_range", &H::retention_time_range);
    cls.def("__str__", [](const H& s) { return s.text(); });
    cls.def("__repr__", [](const H& s) { return s.text(); });
}

}  // namespace
}  // namespace vesk::bindings::qual

PYBIND11_MODULE(qual, m) {
    namespace vq = vesk::bindings::qual;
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
