// What QualAnalysis (qual_analysis.cpp) and DADAnalysis (dad_analysis.cpp) share.
//
// An analysis keeps the core's spectrum index block and, for a qualitative one, the core's
// grouping of its conditions. Python objects for the entries (SpectrumIndex with its
// description) are made on first need and kept, so that an analysis of many thousand spectra
// costs little more than its block, and every object handed out for one entry is the same one.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace vesk::bindings::qual {

namespace va = vesk::analysis;

// ---------------------------------------------------------------- arguments

// A ValueRange argument as a window; anything else is refused before the file is touched.
vesk::Window window_of(const py::object& range, const char* argument);

// An index into a list of `size`: negative ones and ones beyond the end are refused alike.
std::size_t checked_index(const IndexArg& index, std::size_t size);

// ---------------------------------------------------------------- the analyses

// What the core computations of an analysis read: made by one read and never changed, so a
// computation running with the GIL released keeps it alive through its own reference, even
// when another thread reads the analysis again meanwhile.
struct SpectraData {
    va::SpectrumIndexBlock block;
    va::ConditionGroups groups;  // qualitative analyses only

    // Built on first need by whichever thread needs it first; needs no GIL.
    [[nodiscard]] const va::SpectrumTable& table() const;
    // Built on first need with the GIL released (it sorts every spectrum); afterwards a search
    // is a few binary searches, quicker than releasing the GIL, so the caller holds it.
    [[nodiscard]] const va::NearestIndex& nearest() const;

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

    [[nodiscard]] FunctionIndexHandle& function() const;
    [[nodiscard]] QualDescriptionHandle& qual_description() const;
    [[nodiscard]] std::size_t count() const { return data->block.entries.size(); }

    // The block at the function's position; `on_description` sees each description as read.
    [[nodiscard]] std::shared_ptr<SpectraData> read_block(
        const std::function<void(const records::InternalSpectrumDescription&)>& on_description = {})
        const;

    // A new SpectrumIndex sharing the core entry's description.
    std::pair<py::object, InternalSpectrumDescriptionHandle*> new_entry(const SpectraData& d,
                                                                        std::size_t i) const;

    [[nodiscard]] std::string text_prefix() const;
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

// Both are moved into the handle; clang-tidy takes a move into a member of the template's
// Handle for a use by const reference.
template <typename Handle>
// NOLINTNEXTLINE(performance-unnecessary-value-param)
std::shared_ptr<Handle> create_analysis(py::object function_index, py::object index) {
    auto self = std::make_shared<Handle>();
    self->function_index = std::move(function_index);
    self->index = std::move(index);
    self->reader = self->function().reader;
    self->read();
    return self;
}

// ---------------------------------------------------------------- help texts

// What the help texts of QualAnalysis and DADAnalysis say differently.
struct AnalysisDoc {
    const char* index;
    const char* spectrum;  // the class get_spectrum gives
    const char* text;
};

// The help text of get_spectrum, which gives a `spectrum`.
std::string get_spectrum_doc(const char* spectrum);

// The help text of find_nearest_spectrum: `summary` its first line, `condition_arg` the help
// of its condition argument (if any), `none_of` which spectra lack a retention time when it
// fails.
std::string nearest_doc(const char* summary, const char* condition_arg, const char* none_of);

inline constexpr const char* kAnalysisSupplementalDoc =
    "Further properties of the function, name to value text: the same dictionary on every\n"
    "call, empty when the file stores none.";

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

}  // namespace vesk::bindings::qual
