// ChromatogramFilterOption: one XIC request (condition, m/z window, retention-time window), kept
// as given and read by QualAnalysis when an XIC is computed.
#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <utility>

#include "bindings/guard.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/signature.hpp"
#include "vesk_data_access/qual/module.hpp"

namespace vesk::bindings::qual {
namespace {

// Binds a mutable record of three Python objects as a class with a constructor, three settable
// properties and one text form. The constructor moves its arguments into a shared handle, the
// properties read and replace the same members, and text() formats whatever they hold at that
// moment. No step here converts a member to a C++ value, so a wrong type is accepted and surfaces
// where the member is used, as in the window checks of QualAnalysis.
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

struct ChromatogramFilterOptionHandle {
    py::object extract_mz_range;
    py::object acquisition_condition;
    py::object retention_time_range;

    // Each part goes through Python's str(), so a member of another type still prints, and an
    // exception raised by its __str__ passes to the caller.
    [[nodiscard]] std::string text() const {
        std::string out = "[AcquisitionCondition] " + text_of(acquisition_condition) +
                          ", [Extract m/z Range] " + text_of(extract_mz_range);
        // The test is for Python's None, which is also the constructor's default, so an omitted
        // window and an explicit None give the same text.
        if (!retention_time_range.is_none()) {
            out += ", [Retention Time Range] " + text_of(retention_time_range);
        }
        return out;
    }
};

}  // namespace

void define_filter_option(py::module_& m) {
    constexpr const char* kName = "ChromatogramFilterOption";
    using H = ChromatogramFilterOptionHandle;
    HandleClass<H> cls(m, kName, kFilterOptionClassDoc);
    refuse_base_allocation(cls);
    cls.def(py::init([](ConditionArg acquisition_condition, RangeArg extract_mz_range,
                        OptionalRangeArg retention_time_range) {
                // The braces fill the members in declaration order, m/z window first, while Python
                // passes the condition first. All three members are py::object, so a swapped pair
                // would still compile.
                return std::make_shared<H>(H{std::move(extract_mz_range),
                                             std::move(acquisition_condition),
                                             std::move(retention_time_range)});
            }),
            py::arg("acquisition_condition"), py::arg("extract_mz_range"),
            py::arg("retention_time_range") = py::none(),
            "Keeps the three objects as given; see help(ChromatogramFilterOption).");
    const auto property = [&](const char* field, py::object H::*member, const char* type,
                              const char* doc) {
        // The member pointer is captured by value because the accessors outlive this call. The
        // getter returns a new reference to the stored object, not a copy of it.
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
    // Python lists print their elements with repr(), so a batch of options shows each request in
    // full.
    cls.def(
        "__repr__", [](const H& s) { return s.text(); }, kText);
}

}  // namespace vesk::bindings::qual
