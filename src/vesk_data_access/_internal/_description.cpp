// vesk_data_access._internal._description: the description records of measurements, functions,
// spectra and acquisition conditions. All reading is done by the core records; this module
// gives them their Python face: guarded construction, private factories and readers, and every
// field as a read-only attribute under its class-private name, which reads the class default on
// the class itself and wherever the file did not carry the field.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "bindings/description_fields.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/py_objects.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_binding.hpp"
#include "bindings/record_handles.hpp"
#include "bindings/record_values.hpp"
#include "format/enums.hpp"
#include "records/record_fields.hpp"

namespace py = pybind11;
namespace vb = vesk::bindings;
namespace vf = vesk::format;

namespace {

using vb::QepFileReaderHandle;

using vb::def_field;
using vb::def_instance_field;
using vb::HandleClass;

// Every field of the core's list for `Record` is an attribute of `cls`, in the list's order (a
// class may define more, such as the link another module assigns). A field added to a record
// and not to its class fails the import, not the first user who reads it.
template <typename Record>
void check_fields_bound(const py::handle cls, const char* class_name) {
    // A class dictionary lists its keys in the order they were set, so this vector records the
    // order of the definitions. Entries that Python or pybind11 add, such as __init__ and __doc__,
    // are in it too, and the scan below steps over them.
    std::vector<std::string> defined;
    for (const py::handle key : py::list(cls.attr("__dict__"))) {
        defined.push_back(key.cast<std::string>());
    }
    // The cursor moves forward and is not reset between fields, which is how the order gets
    // checked along with presence. With attributes a, x, b and record fields a, b, it matches a at
    // 0, skips x and matches b at 2. With record fields b, a it matches b at 2, then finds nothing
    // left for a and throws, although a is defined.
    std::size_t next = 0;
    vesk::records::for_each_field<Record>([&](const auto& field) {
        // The comparison is on the mangled name, so class_name has to be the same string the
        // fields were defined with; a different one makes the first field fail.
        const std::string attr = vb::mangled(class_name, field.name);
        while (next < defined.size() && defined[next] != attr) {
            ++next;
        }
        if (next == defined.size()) {
            // Thrown while the module initialises, where pybind11 turns a C++ exception into an
            // ImportError carrying this text.
            throw std::logic_error(std::string(class_name) + " does not define the field " +
                                   std::string(field.name) + " in the record's order");
        }
        // Stepping past the match keeps one attribute from answering for two record fields.
        ++next;
    });
}

// A field of the shared tables; one that is a new object for every record has no class
// default.
template <typename H>
void def_description_field(HandleClass<H>& cls, const char* class_name,
                           const vb::FieldGetter<H>& f) {
    // The flag in the table decides how the attribute behaves when read on the class itself:
    // def_field provides a class default there, def_instance_field does not.
    if (f.per_instance) {
        def_instance_field(cls, class_name, f.field, f.get);
    } else {
        def_field(cls, class_name, f.field, f.get);
    }
}

void define_measurement_description(py::module_& m) {
    constexpr const char* kName = "MeasurementDescription";
    using H = vb::MeasurementDescriptionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    // The table's order becomes the order of the attributes, so its rows must follow the record's
    // field list or the check below stops the import.
    for (const auto& f : vb::kMeasurementDescriptionFields) {
        def_description_field(cls, kName, f);
    }
    check_fields_bound<vesk::records::MeasurementDescription>(cls, kName);
}

void define_function_description(py::module_& m) {
    constexpr const char* kName = "FunctionDescription";
    using H = vb::FunctionDescriptionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    // The test is for presence, not truth. A stored false passes it and reads as False; an unset
    // flag raises the missing-attribute error instead of passing for False.
    def_instance_field(cls, kName, "is_qual", [](H& s) -> py::object {
        if (!s.core->is_qual) {
            vb::raise_missing_attribute(kName, vb::mangled(kName, "is_qual"));
        }
        return py::bool_(*s.core->is_qual);
    });
    // Unlike is_qual, the two nested descriptions are members of the handle and not of the core
    // record. The mangled name is passed along so that the error can name the attribute the caller
    // asked for.
    def_instance_field(cls, kName, "qual_description", [](H& s) {
        return vb::assigned_or_missing(s.qual_description, kName,
                                       vb::mangled(kName, "qual_description"));
    });
    def_instance_field(cls, kName, "quan_description", [](H& s) {
        return vb::assigned_or_missing(s.quan_description, kName,
                                       vb::mangled(kName, "quan_description"));
    });
}

void define_qual_description(py::module_& m) {
    constexpr const char* kName = "QualDescription";
    using H = vb::QualDescriptionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    // The handle's wavelengths() supplies the value here, not a core member directly, so a change
    // to how the list is made belongs in the handle.
    def_field(cls, kName, "wavelength_arr", [](H& s) { return s.wavelengths(); });
    def_field(cls, kName, "detector_type",
              [](H& s) { return vb::enum_member(vf::kDetectorTypes, s.core->detector_type); });
    // Both list getters call build_condition_lists() before they touch their member, because
    // Python may read either attribute first. Without the call a getter would hand out its member
    // in whatever state it happened to be.
    def_field(cls, kName, "unique_acquisition_core_condition_list", [](H& s) {
        s.build_condition_lists();
        return s.core_condition_list;
    });
    def_field(cls, kName, "unique_acquisition_condition_list", [](H& s) {
        s.build_condition_lists();
        return s.condition_list;
    });
    // Defined as an instance field because the properties object is made for one record. A class
    // default would be a single object seen through every instance.
    def_instance_field(cls, kName, "supplemental_properties",
                       [](H& s) { return s.supplemental.get(s.core->supplemental_properties); });
    // Has to stay after the last definition: a field defined below this line would count as
    // missing.
    check_fields_bound<vesk::records::QualDescription>(cls, kName);
}

void define_quan_description(py::module_& m) {
    constexpr const char* kName = "QuanDescription";
    using H = vb::QuanDescriptionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    // As with the measurement fields, a new field needs a row in the shared table at the position
    // it has in the record; no code changes here.
    for (const auto& f : vb::kQuanDescriptionFields) {
        def_description_field(cls, kName, f);
    }
    check_fields_bound<vesk::records::QuanDescription>(cls, kName);
}

void define_spectrum_description(py::module_& m) {
    constexpr const char* kName = "InternalSpectrumDescription";
    using H = vb::InternalSpectrumDescriptionHandle;
    HandleClass<H> cls(m, kName);
    // The empty factory used by the other descriptions takes no arguments, but a spectrum
    // description needs its index from the start. The guard, the factory and the reader are
    // therefore registered one by one.
    vb::add_construction_guard(cls);
    vb::def_classmethod(
        cls, vb::mangled(kName, "create_instance"),
        [](const py::object& /*cls*/, std::int64_t index) {
            // The class argument of the classmethod is ignored, so the result is a plain H even
            // when the call is made through a Python subclass.
            auto h = std::make_shared<H>();
            // Nothing is read from a file here. Apart from the index, the record keeps its initial
            // values until the read method, registered separately below, is called.
            h->core->index = index;
            return h;
        },
        py::arg("index"));
    vb::def_record_read(cls, kName);
    def_field(cls, kName, "index", [](H& s) { return s.core->index; });
    // Four fields of this class go through float_or_int_zero and not to_py: this one,
    // current_total_ion, base_peak_mz and base_peak_intensity. Swapping the helper could change
    // the Python type that callers receive.
    def_field(cls, kName, "cone_voltage",
              [](H& s) { return vb::float_or_int_zero(s.core->cone_voltage); });
    def_field(cls, kName, "precursor_index",
              [](H& s) { return vb::to_py(s.core->precursor_index); });
    def_field(cls, kName, "ms_level", [](H& s) { return vb::to_py(s.core->ms_level); });
    def_field(cls, kName, "retention_time", [](H& s) { return vb::to_py(s.core->retention_time); });
    def_field(cls, kName, "collision_energy",
              [](H& s) { return vb::to_py(s.core->collision_energy); });
    def_field(cls, kName, "precursor_value",
              [](H& s) { return vb::to_py(s.core->precursor_value); });
    // This list and the two ranges below come from methods of the handle, because they are Python
    // objects and not plain values of the core record.
    def_field(cls, kName, "product_indices", [](H& s) { return s.products(); });
    def_field(cls, kName, "polarity",
              [](H& s) { return vb::enum_member(vf::kPolarityTypes, s.core->polarity); });
    def_field(cls, kName, "spectrum_type",
              [](H& s) { return vb::enum_member(vf::kSpectrumTypes, s.core->spectrum_type); });
    def_field(cls, kName, "precursor_range", [](H& s) { return s.precursor(); });
    def_field(cls, kName, "mass_range", [](H& s) { return s.mass(); });
    def_field(cls, kName, "is_profile_spectrum_measured",
              [](H& s) { return vb::to_py(s.core->is_profile_spectrum_measured); });
    def_field(cls, kName, "acquisition_condition_index",
              [](H& s) { return s.core->acquisition_condition_index; });
    // The one field another module writes: the qualitative analysis links each spectrum to
    // its acquisition condition.
    vb::def_writable_field(
        cls, kName, "acquisition_condition", [](H& s) { return s.acquisition_condition; },
        [](H& s, py::object value) { s.relink(std::move(value)); });
    def_field(cls, kName, "has_total_ion_base_peak",
              [](H& s) { return s.core->has_total_ion_base_peak; });
    def_field(cls, kName, "current_total_ion",
              [](H& s) { return vb::float_or_int_zero(s.core->current_total_ion); });
    def_field(cls, kName, "base_peak_mz",
              [](H& s) { return vb::float_or_int_zero(s.core->base_peak_mz); });
    def_field(cls, kName, "base_peak_intensity",
              [](H& s) { return vb::float_or_int_zero(s.core->base_peak_intensity); });
    // Passes the core's properties to the handle's supplemental member, in the same way as
    // QualDescription does.
    def_instance_field(cls, kName, "supplemental_properties",
                       [](H& s) { return s.supplemental.get(s.core->supplemental_properties); });
    // The writable link may sit in the middle of the definitions without harm: when the record's
    // list has no such field, the forward scan passes over it.
    check_fields_bound<vesk::records::InternalSpectrumDescription>(cls, kName);
}

// The fields of a condition class: each is defined through its getter, and the equality and
// hash then go over the fields that the record's list marks kCompared, in the list's order.
// The hash folds from 1 as 31 * result + term, each term taken from the value the field's own
// getter gives (the same cached range, list and nested objects an attribute read gives): 0 for
// None, the hash of its tuple for a list, the hash of any other value. A plain integer field
// (never absent, no enumeration) adds the integer itself.
template <typename H>
class ConditionFields {
  public:
    // Keeps a reference to the class object and the bare name pointer, so an instance must not
    // outlive either. The define functions below use it as a local next to cls, with a string
    // literal as the name.
    ConditionFields(HandleClass<H>& cls, const char* class_name)
        : cls_(cls), class_name_(class_name) {}

    template <typename Getter>
    void def(const char* name, const Getter& getter) {
        // The getter is registered twice: with Python as the attribute, and in getters_ for the
        // hash. Defining a field with def_field alone would leave the hash unable to find it.
        def_field(cls_, class_name_, name, getter);
        // The name is kept as a view and not copied, so callers have to pass a string literal or
        // something else that lives as long.
        getters_.push_back({name, [getter](H& s) -> py::object {
                                using Value = decltype(getter(s));
                                // Getters may return a Python object or a plain C++ value. The
                                // first is passed on as it is; the second is cast, so that the
                                // hash code can treat all results as py::object.
                                if constexpr (std::is_base_of_v<py::handle, Value>) {
                                    return getter(s);
                                } else {
                                    return py::cast(getter(s));
                                }
                            }});
    }

    // `__eq__` and `__hash__` over the record's compared fields; fails the import when one of
    // them has no getter, or when the class does not define the list's fields in its order.
    template <typename Record>
    void def_value_semantics() {
        // pybind11 sets __hash__ to None on a class that defines __eq__ without it, so the
        // __hash__ below is what keeps these objects usable in sets and as dict keys.
        cls_.def(
            "__eq__",
            [](H& self, py::object other) {
                // False for any object that is not an instance of the class, never
                // NotImplemented.
                if (!py::isinstance<H>(other)) {
                    return false;
                }
                // Equality compares the core records without calling the getters, while the hash
                // is built from what the getters return. A getter must therefore give equal values
                // for equal core fields, or two equal objects could hash differently.
                return vesk::records::equal(*self.core, *other.cast<H&>().core);
            },
            py::arg("other"));
        // The terms are resolved once, at import. A later hash call walks this vector and does no
        // look-up by name.
        std::vector<Term> terms;
        vesk::records::for_each_compared_field<Record>([&](const auto& field) {
            using F = std::remove_cvref_t<decltype(field)>;
            using Member = std::remove_cvref_t<decltype(std::declval<Record&>().*F::member)>;
            // A field kind that has a member cls marks an enumeration. Its getter returns an enum
            // member even if the record stores an integer, so the value has to go through Python's
            // hash and cannot be added as a number.
            constexpr bool is_enum = requires {
                F::kind::cls;
            };
            // The getter is copied into the term, since getters_ disappears with this object when
            // the define function returns. An optional integer is not an integral type, so it
            // takes the ordinary route, where None is possible.
            terms.push_back({getter_of(field.name), std::is_integral_v<Member> && !is_enum});
        });
        // The closure takes ownership of the terms, and pybind11 keeps the closure for as long as
        // the method exists.
        cls_.def("__hash__", [terms = std::move(terms)](H& s) {
            // With an integer field of 5 followed by a field that is None, the fold goes from 1 to
            // 31 * 1 + 5 = 36 and then to 31 * 36 + 0 = 1116.
            vb::HashFold fold;
            for (const Term& term : terms) {
                const py::object value = term.get(s);
                // Adding the integer differs from adding its Python hash: CPython hashes -1 to -2,
                // whereas here -1 counts as -1.
                if (term.adds_itself) {
                    // Python lists cannot be hashed, so a tuple with the same elements stands in,
                    // and the elements must be hashable themselves. Since the values are read
                    // afresh on every call, an object used as a dict key must not have its fields
                    // changed meanwhile.
                    vb::fold_integer(fold, value.cast<Py_hash_t>());
                } else if (PyList_Check(value.ptr())) {
                    vb::fold_hash_of(fold, py::tuple(value));
                } else {
                    vb::fold_hash_of(fold, value);
                }
            }
            return vb::folded(fold);
        });
        // Runs last, after the getters have been collected. Both this check and getter_of depend
        // on the fields having been defined first, so def_value_semantics has to be the final call
        // on a ConditionFields.
        check_fields_bound<Record>(cls_, class_name_);
    }

  private:
    using Getter = std::function<py::object(H&)>;
    // Pairs the unmangled field name, as the record's list spells it, with its getter.
    struct Named {
        std::string_view name;
        Getter get;
    };
    // One step of the hash: where the value comes from, and whether it is folded as a number or
    // through its Python hash.
    struct Term {
        Getter get;
        bool adds_itself;
    };

    // A linear search by exact name; if a name were defined twice, the first getter would be used.
    // It runs at import only, so its cost does not reach the hash calls.
    const Getter& getter_of(std::string_view name) const {
        for (const Named& g : getters_) {
            if (g.name == name) {
                return g.get;
            }
        }
        throw std::logic_error(std::string(class_name_) + " defines no getter for the field " +
                               std::string(name) + ", which it compares and hashes");
    }

    HandleClass<H>& cls_;
    const char* class_name_;
    std::vector<Named> getters_;
};

void define_acquisition_condition(py::module_& m) {
    constexpr const char* kName = "InternalAcquisitionCondition";
    using H = vb::InternalAcquisitionConditionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_reading_factory_and_read(cls, kName);
    ConditionFields<H> fields(cls, kName);
    // Returns the core's value without a helper, so ConditionFields::def does the cast for the
    // hash, and pybind11 does it for the attribute.
    fields.def("internal_acquisition_core_condition_index",
               [](H& s) { return s.core->internal_acquisition_core_condition_index; });
    fields.def("precursor_value", [](H& s) { return vb::to_py(s.core->precursor_value); });
    fields.def("precursor_range", [](H& s) { return s.precursor(); });
    fields.def("product_indices", [](H& s) { return s.products(); });
    // The nested condition is a Python object held by the handle. When the hash reaches it, it
    // contributes its own __hash__, so a change to the core condition's compared fields also
    // changes the hash of the conditions that hold it.
    fields.def("internal_acquisition_core_condition",
               [](H& s) { return s.internal_acquisition_core_condition; });
    // Ends the definitions: a fields.def placed after this call would be seen neither by the hash
    // nor by the order check.
    fields.def_value_semantics<vesk::records::InternalAcquisitionCondition>();
}

void define_acquisition_core_condition(py::module_& m) {
    constexpr const char* kName = "InternalAcquisitionCoreCondition";
    using H = vb::InternalAcquisitionCoreConditionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_reading_factory_and_read(cls, kName);
    ConditionFields<H> fields(cls, kName);
    fields.def("ms_level", [](H& s) { return vb::to_py(s.core->ms_level); });
    // Reads as a Python enum member chosen from the format's table, not as the number held in the
    // record.
    fields.def("polarity",
               [](H& s) { return vb::enum_member(vf::kPolarityTypes, s.core->polarity); });
    fields.def("collision_energy", [](H& s) { return vb::to_py(s.core->collision_energy); });
    fields.def("mass_range", [](H& s) { return s.mass(); });
    fields.def("original_measured_spectrum_type", [](H& s) {
        return vb::enum_member(vf::kSpectrumTypes, s.core->original_measured_spectrum_type);
    });
    // The two nested conditions come from handle methods, and their classes, defined further down,
    // have value semantics of their own.
    fields.def("vendor_specific_additional_condition", [](H& s) { return s.vendor(); });
    fields.def("triple_q_scan_condition", [](H& s) { return s.triple_q(); });
    fields.def_value_semantics<vesk::records::InternalAcquisitionCoreCondition>();
}

void define_vendor_condition(py::module_& m) {
    constexpr const char* kName = "VendorSpecificAdditionalCondition";
    using H = vb::VendorSpecificAdditionalConditionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    ConditionFields<H> fields(cls, kName);
    // The type goes through optional_enum_member, unlike polarity and the spectrum types above,
    // which use enum_member.
    fields.def("type", [](H& s) {
        return vb::optional_enum_member(vf::kVendorSpecificAdditionalConditionTypes, s.core->type);
    });
    fields.def("original_id", [](H& s) { return vb::to_py(s.core->original_id); });
    fields.def("cone_voltage", [](H& s) { return vb::to_py(s.core->cone_voltage); });
    fields.def("scan_info_string", [](H& s) { return vb::to_py(s.core->scan_info_string); });
    fields.def_value_semantics<vesk::records::VendorSpecificAdditionalCondition>();
}

void define_triple_q_condition(py::module_& m) {
    constexpr const char* kName = "TripleQScanCondition";
    using H = vb::TripleQScanConditionHandle;
    HandleClass<H> cls(m, kName);
    vb::def_empty_factory_and_read(cls, kName);
    ConditionFields<H> fields(cls, kName);
    fields.def("type",
               [](H& s) { return vb::optional_enum_member(vf::kTripleQScanTypes, s.core->type); });
    fields.def("target_mz", [](H& s) { return vb::to_py(s.core->target_mz); });
    // The two quadrupole ranges have a handle method each, like the mass and precursor ranges of
    // the other conditions.
    fields.def("q1_range", [](H& s) { return s.q1(); });
    fields.def("q3_range", [](H& s) { return s.q3(); });
    fields.def_value_semantics<vesk::records::TripleQScanCondition>();
}

}  // namespace

PYBIND11_MODULE(_description, m) {
    // Registered during import, before any bound method can be called and need it.
    vb::register_error_translator();

    vb::bind_names(m, "vesk_data_access._internal._enum",
                   {"VeskSymbols", "DetectorTypes", "VendorSpecificAdditionalConditionTypes",
                    "TripleQScanTypes"});
    vb::bind_names(m, "vesk_data_access.common",
                   {"CompoundTypes", "InstrumentManufacturers", "PolarityTypes",
                    "QuanAnalysisTypes", "SpectrumTypes", "ValueRange"});

    // Each call adds one class and runs the checks it has. An exception in one of them ends the
    // import, and the classes after it are not defined.
    define_measurement_description(m);
    define_function_description(m);
    define_qual_description(m);
    define_quan_description(m);
    define_spectrum_description(m);
    define_acquisition_condition(m);
    define_acquisition_core_condition(m);
    define_vendor_condition(m);
    define_triple_q_condition(m);
}
