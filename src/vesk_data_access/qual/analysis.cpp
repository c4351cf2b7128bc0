// The shared part of QualAnalysis and DADAnalysis (analysis.hpp).
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "analysis/qual_chromatograms.hpp"
#include "analysis/spectrum_index_block.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/signature.hpp"
#include "vesk_data_access/qual/analysis.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace vesk::bindings::qual {

// Checks the type before reading min and max, so a wrong argument is reported under its own name:
// a tuple ends in "must be ValueRange, not tuple". Instances of a ValueRange subclass pass.
vesk::Window window_of(const py::object& range, const char* argument) {
    if (!PyObject_TypeCheck(range.ptr(), common().value_range_type)) {
        throw py::type_error(std::string(argument) + " must be ValueRange, not " +
                             Py_TYPE(range.ptr())->tp_name);
    }
    return {as_double(range.attr("min")), as_double(range.attr("max"))};
}

// Turns a Python index into a position that can be used without a further check. An empty sequence
// has no valid position, so with size 0 this raises for any index.
std::size_t checked_index(const IndexArg& index, std::size_t size) {
    const std::optional<std::size_t> position = index.position_in(size);
    if (!position) {
        raise_exception("Index out of range");
    }
    return *position;
}

// Built on first use from block and groups, which must both be filled by then; later changes to
// them do not rebuild it. If building throws, call_once leaves the flag unset and the next call
// tries again.
const va::SpectrumTable& SpectraData::table() const {
    std::call_once(table_once_, [this] { table_.emplace(block.entries, groups.spectrum_class); });
    return *table_;
}

const va::NearestIndex& SpectraData::nearest() const {
    // Once the index is built, this test alone is enough, with neither the GIL nor call_once
    // touched.
    if (!nearest_ready_.load(std::memory_order_acquire)) {
        // Lets other Python threads run during the build, and a thread that waits in call_once
        // does not hold the GIL meanwhile. The caller must hold the GIL on entry, and the build,
        // table() included, must not touch Python objects.
        py::gil_scoped_release release;
        std::call_once(nearest_once_, [this] {
            nearest_.emplace(table());
            // Set only after emplace has finished; the release store pairs with the acquire load
            // above, so a thread that sees true also sees the complete index.
            nearest_ready_.store(true, std::memory_order_release);
        });
    }
    return *nearest_;
}

FunctionIndexHandle& AnalysisHandle::function() const {
    return handle_or_missing<FunctionIndexHandle>(function_index, "FunctionIndex", "reader");
}

QualDescriptionHandle& AnalysisHandle::qual_description() const {
    const py::object& description = function().description().qual_description;
    return assigned_or_missing(description, "FunctionDescription",
                               mangled("FunctionDescription", "qual_description"))
        .cast<QualDescriptionHandle&>();
}

std::shared_ptr<SpectraData> AnalysisHandle::read_block(
    const std::function<void(const records::InternalSpectrumDescription&)>& on_description) const {
    const std::int64_t position = function().position;
    // Nothing is stored in the handle, so a read that throws leaves it unchanged. Only block is
    // filled here; the caller has to see to groups before table() is used.
    auto fresh = std::make_shared<SpectraData>();
    fresh->block = with_reader(reader.cast<QepFileReaderHandle&>(), [&](format::TaggedReader& r) {
        return va::read_spectrum_index_block(r, position, on_description);
    });
    return fresh;
}

// Makes new Python objects on each call. The index is not checked, so it has to come from
// checked_index or a similar bound. The raw pointer spares the caller a cast and stays valid while
// the returned entry holds its description.
std::pair<py::object, InternalSpectrumDescriptionHandle*> AnalysisHandle::new_entry(
    const SpectraData& d, std::size_t i) const {
    const structure::SpectrumIndex& e = d.block.entries[i];
    auto description = std::make_shared<InternalSpectrumDescriptionHandle>();
    description->core = e.spectrum_description;
    auto entry = std::make_shared<SpectrumIndexHandle>();
    // The entry keeps its own reference to the reader, so it does not depend on the analysis
    // staying alive.
    entry->reader = reader;
    entry->position = e.position;
    entry->profile_position = e.profile_position;
    entry->spectrum_description = py::cast(description);
    return {py::cast(entry), description.get()};
}

// For index 2 and 310 spectra this gives "[2] 310 spectra".
std::string AnalysisHandle::text_prefix() const {
    // Built piece by piece: on the chained concatenation GCC 12 warns falsely (-Wrestrict) once
    // this is compiled with the rest of the module.
    std::string text = "[";
    text += text_of(index);
    return text + "] " + std::to_string(count()) + " spectra";
}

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

// condition_arg is pasted in as whole lines, so it must bring its own indentation and final
// newline, or be empty. none_of is the subject of "has a retention time", such as "no spectrum".
std::string nearest_doc(const char* summary, const char* condition_arg, const char* none_of) {
    return std::string(summary) +
           "\n\n"
           "Only spectra with a retention time count; of equally near ones the lowest index "
           "wins.\n\n"
           "Args:\n" +
           condition_arg +
           "    retention_time: the target retention time (minutes).\n\n"
           "Raises:\n"
           "    Exception: \"No spectrum has retention time information.\" when\n"
           "        " +
           none_of +
           " has a retention time, or none is nearer\n"
           "        than the largest float (a NaN or infinite target).\n"
           "    TypeError: retention_time is no number.";
}

}  // namespace vesk::bindings::qual
