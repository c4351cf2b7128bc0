// vesk_data_access._internal._index: the file's skeleton (JumpTable), its conversion options
// and the index entries that carry offsets, the reader and description records to the upper
// layers. The core reads; this module gives the objects their Python face.
#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/jump_table_reading.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"

namespace py = pybind11;
namespace vb = vesk::bindings;

namespace {

using vb::QepFileReaderHandle;

using vb::def_field;
using vb::def_instance_field;
using vb::HandleClass;

// Turns an optional integer into a Python int, or into a missing-attribute error when it is empty.
// Presence is what counts: a stored 0 is returned as 0.
template <typename T>
py::object optional_or_missing(const std::optional<T>& value, const char* class_name,
                               const char* name) {
    if (!value) {
        // This call has to throw, because the line after the block dereferences the optional
        // without another test. The mangled name is built on this path alone, so a successful read
        // does not pay for it.
        vb::raise_missing_attribute(class_name, vb::mangled(class_name, name));
    }
    return py::int_(*value);
}

void define_jump_table(py::module_& m) {
    constexpr const char* kName = "JumpTable";
    using H = vb::JumpTableHandle;
    HandleClass<H> cls(m, kName);
    vb::add_construction_guard(cls);
    vb::def_classmethod(
        cls, vb::mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, const py::object& reader) {
            // Creation is left to create_jump_table; the lambda passes the reader on and ignores
            // the class it was called on.
            return vb::create_jump_table(reader);
        },
        py::arg("reader"));
    cls.def(
        vb::mangled(kName, "read").c_str(),
        [](H& self, const py::object& reader) {
            // The old list is dropped before reading starts. If the read fails, the attribute is
            // then missing and does not show entries that belong to an earlier read.
            self.measurement_index_list = py::object();
            // Both read methods share read_jump_table and differ in the core member function they
            // pass, so the handling around the read stays the same for the two.
            vb::read_jump_table(self, reader, &vesk::structure::JumpTable::read);
        },
        py::arg("reader"));
    cls.def(
        vb::mangled(kName, "read_measurement_index").c_str(),
        [](H& self, const py::object& reader) {
            // Cleared for the same reason as in the full read: the entries are about to be
            // replaced, and a failure must not leave the former ones visible.
            self.measurement_index_list = py::object();
            vb::read_jump_table(self, reader, &vesk::structure::JumpTable::read_measurement_index);
        },
        py::arg("reader"));
    using vesk::structure::JumpTable;
    // The two current version numbers are constants of the core class. The getters ignore the
    // instance, so every jump table reports the same values, whatever version its file has.
    def_field(cls, kName, "current_major", [](H&) { return JumpTable::kCurrentMajor; });
    def_field(cls, kName, "current_minor", [](H&) { return JumpTable::kCurrentMinor; });
    // This handle holds its core record by value, hence s.core.x here, where the description and
    // option handles reach theirs through a pointer.
    def_field(cls, kName, "major_version", [](H& s) { return s.core.major_version; });
    def_field(cls, kName, "minor_version", [](H& s) { return s.core.minor_version; });
    def_field(cls, kName, "revision_version", [](H& s) { return s.core.revision_version; });
    def_field(cls, kName, "major_lib_version", [](H& s) { return s.core.major_lib_version; });
    def_field(cls, kName, "minor_lib_version", [](H& s) { return s.core.minor_lib_version; });
    def_field(cls, kName, "revision_lib_version", [](H& s) { return s.core.revision_lib_version; });
    def_field(cls, kName, "is_kwo_file", [](H& s) { return s.core.is_kwo_file; });
    // The only field of this class defined without the class name: it is public, so neither the
    // attribute nor its error message uses a mangled name.
    def_instance_field(cls, "conversion_options", [](H& s) {
        return vb::assigned_or_missing(s.conversion_options, kName, "conversion_options");
    });
    // The positions and the measurement count are optional in the core and raise until they have
    // been set. Since 0 is a legal integer, it could not serve as a marker for unset.
    def_instance_field(cls, kName, "jump_table_position", [](H& s) {
        return optional_or_missing(s.core.jump_table_position, kName, "jump_table_position");
    });
    def_instance_field(cls, kName, "measurement_index_position", [](H& s) {
        return optional_or_missing(s.core.measurement_index_position, kName,
                                   "measurement_index_position");
    });
    def_instance_field(cls, kName, "user_def_bytes_position", [](H& s) {
        return optional_or_missing(s.core.user_def_bytes_position, kName,
                                   "user_def_bytes_position");
    });
    def_instance_field(cls, kName, "num_measurements", [](H& s) {
        return optional_or_missing(s.core.num_measurements, kName, "num_measurements");
    });
    // Both read methods empty this member first, so between that moment and the assignment of a
    // new list the attribute counts as missing.
    def_instance_field(cls, kName, "measurement_index_list", [](H& s) {
        return vb::assigned_or_missing(s.measurement_index_list, kName,
                                       vb::mangled(kName, "measurement_index_list"));
    });
}

void define_conversion_options(py::module_& m) {
    constexpr const char* kName = "VeskInternalConversionOptions";
    using H = vb::VeskInternalConversionOptionsHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    // The two type ids go through to_py; the flags and the accuracy powers are returned as they
    // are and converted by pybind11.
    def_field(cls, kName, "desired_analysis_type_id",
              [](H& s) { return vb::to_py(s.core->desired_analysis_type_id); });
    def_field(cls, kName, "keep_only_ms1", [](H& s) { return s.core->keep_only_ms1; });
    def_field(cls, kName, "keep_profile_spectra",
              [](H& s) { return s.core->keep_profile_spectra; });
    def_field(cls, kName, "desired_quan_analysis_type_id",
              [](H& s) { return vb::to_py(s.core->desired_quan_analysis_type_id); });
    def_field(cls, kName, "keep_last_ms_function_in_mse",
              [](H& s) { return s.core->keep_last_ms_function_in_mse; });
    def_field(cls, kName, "mz_accuracy_power", [](H& s) { return s.core->mz_accuracy_power; });
    def_field(cls, kName, "rt_accuracy_power", [](H& s) { return s.core->rt_accuracy_power; });
    def_field(cls, kName, "ms_intensity_accuracy_power",
              [](H& s) { return s.core->ms_intensity_accuracy_power; });
    def_field(cls, kName, "dad_intensity_accuracy_power",
              [](H& s) { return s.core->dad_intensity_accuracy_power; });
    def_field(cls, kName, "analog_intensity_accuracy_power",
              [](H& s) { return s.core->analog_intensity_accuracy_power; });
    def_field(cls, kName, "use_specified_chromatogram_intensity_precision",
              [](H& s) { return s.core->use_specified_chromatogram_intensity_precision; });
}

void define_measurement_index(py::module_& m) {
    constexpr const char* kName = "MeasurementIndex";
    using H = vb::MeasurementIndexHandle;
    HandleClass<H> cls(m, kName);
    // Creation and reading belong together in this class: the factory returns an entry that has
    // already been read, using the reader it will keep.
    vb::add_construction_guard(cls);
    // The entry reads with the reader it keeps: the int64 offset, then its description, in
    // place, where Python threads may be looking at them (the GIL is held as well as the lock).
    auto read = [](H& self) {
        // The reference stays valid during the read because the entry itself holds the Python
        // reader object. The cast throws if that object is not a reader.
        auto& reader = self.reader.cast<QepFileReaderHandle&>();
        // The entry's read also fills the description that Python already holds, which is why the
        // description handle is passed to read_into around the locked section.
        vb::read_into(self.description(), [&] {
            vb::with_reader_and_gil(reader,
                                    [&self](vesk::format::TaggedReader& r) { self.entry.read(r); });
        });
        // Set after the read has returned, so an exception on the first read leaves the position
        // unset. A later read that fails does not clear the flag.
        self.has_position = true;
    };
    vb::def_classmethod(
        cls, vb::mangled(kName, "create_instance"),
        [read](const py::object& /*cls*/, const py::object& reader) {
            (void)reader.cast<QepFileReaderHandle&>();
            // The cast before this line is there for its type check: an unsuitable reader raises
            // before anything is built.
            auto self = std::make_shared<H>();
            self->reader = reader;
            auto description = std::make_shared<vb::MeasurementDescriptionHandle>();
            // The Python description and the entry point to the same core record. What the entry
            // reads therefore shows through the description without any copying.
            description->core = self->entry.measurement_description;
            self->measurement_description = py::cast(description);
            // Has to come after the description is assigned, since the read lambda asks the entry
            // for its description.
            read(*self);
            return self;
        },
        py::arg("reader"));
    // The same lambda as in the factory, so reading again does exactly what creation did. It takes
    // no reader argument, unlike the read methods of JumpTable.
    cls.def(vb::mangled(kName, "read").c_str(), read);
    def_instance_field(cls, kName, "reader", [](H& s) { return s.reader; });
    // The entry's position is a plain integer and cannot tell an unread state from offset 0, so
    // the separate flag decides whether there is a value to return.
    def_instance_field(cls, kName, "position", [](H& s) -> py::object {
        if (!s.has_position) {
            vb::raise_missing_attribute(kName, vb::mangled(kName, "position"));
        }
        return py::int_(s.entry.position);
    });
    def_instance_field(cls, kName, "measurement_description",
                       [](H& s) { return s.measurement_description; });
}

void define_function_index(py::module_& m) {
    constexpr const char* kName = "FunctionIndex";
    using H = vb::FunctionIndexHandle;
    HandleClass<H> cls(m, kName);
    vb::add_construction_guard(cls);
    vb::def_classmethod(
        cls, vb::mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, py::object reader, std::int64_t position) {
            // The reader is moved into the new entry. The position comes from the caller, so the
            // getters below need no test for a missing value.
            return vb::make_function_index(std::move(reader), position);
        },
        py::arg("reader"), py::arg("position"));
    def_instance_field(cls, kName, "reader", [](H& s) { return s.reader; });
    def_instance_field(cls, kName, "position", [](H& s) { return s.position; });
    def_instance_field(cls, kName, "function_description",
                       [](H& s) { return s.function_description; });
}

void define_spectrum_index(py::module_& m) {
    constexpr const char* kName = "SpectrumIndex";
    using H = vb::SpectrumIndexHandle;
    HandleClass<H> cls(m, kName);
    vb::add_construction_guard(cls);
    vb::def_classmethod(
        cls, vb::mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, py::object reader, std::int64_t position,
           std::int64_t index) {
            // Besides the offset, the caller supplies the spectrum's index, which the index entry
            // itself offers no attribute for.
            return vb::make_spectrum_index(std::move(reader), position, index);
        },
        py::arg("reader"), py::arg("position"), py::arg("index"));
    // The fields below are read-only, so this method is how Python sets the profile position. The
    // parameter is a 64-bit integer: None is refused, and a position once set cannot be cleared
    // through this call.
    cls.def(
        vb::mangled(kName, "set_profile_position").c_str(),
        [](H& self, std::int64_t position) { self.profile_position = position; },
        py::arg("position"));
    def_instance_field(cls, kName, "reader", [](H& s) { return s.reader; });
    def_instance_field(cls, kName, "position", [](H& s) { return s.position; });
    def_instance_field(cls, kName, "spectrum_description",
                       [](H& s) { return s.spectrum_description; });
    def_instance_field(cls, kName, "profile_position", [](H& s) { return s.profile_position; });
}

}  // namespace

PYBIND11_MODULE(_index, m) {
    vb::register_error_translator();

    vb::bind_names(m, "vesk_data_access._internal._enum", {"VeskSymbols"});
    // The factories here hand out description handles whose Python classes are registered by
    // _description. pybind11 cannot cast such a handle until that registration has happened, so
    // that module has to be loaded.
    vb::bind_names(
        m, "vesk_data_access._internal._description",
        {"MeasurementDescription", "FunctionDescription", "InternalSpectrumDescription"});
    vb::bind_names(m, "vesk_data_access.exception", {"VeskException", "VeskVersionException"});
    // The digest check hashes with libcrypto in the core, so no MD5 provider is imported here.

    define_jump_table(m);
    // The options class is defined in this module because a jump table exposes such an object as
    // conversion_options.
    define_conversion_options(m);
    define_measurement_index(m);
    define_function_index(m);
    define_spectrum_index(m);
}
