// The C++ objects behind the record classes of `_description` and the structure classes of
// `_index`. Other modules take them through pybind11's shared type registry (a FunctionIndex
// made in `_index` casts to FunctionIndexHandle& in `qual`) and read the core structs directly;
// the cached Python objects keep the identity the Python side sees (the same dictionary, list
// or range from every read of a field).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "bindings/datetime_value.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_values.hpp"
#include "records/function_description.hpp"
#include "records/internal_acquisition_condition.hpp"
#include "records/internal_spectrum_description.hpp"
#include "records/measurement_description.hpp"
#include "structure/indices.hpp"
#include "structure/jump_table.hpp"
#include "structure/vesk_internal_conversion_options.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// A range or list field of a record, made on first use and kept, so every read of the field
// (and every object built from the record) has the same Python object.
inline py::object cached_range(py::object& cache, const std::optional<records::RangeValue>& range) {
    if (!cache) {
        cache = optional_value_range(range);
    }
    return cache;
}

template <typename T>
py::object cached_list(py::object& cache, const std::optional<std::vector<T>>& values) {
    if (!cache) {
        cache = optional_list(values);
    }
    return cache;
}

// Fields of a record kind that carries supplemental properties: the dictionary is made on
// first use and kept, and a later read fills the same dictionary.
struct SupplementalCache {
    py::object dict;

    py::object get(const records::SupplementalProperties& props) {
        if (!dict) {
            sync_supplemental(dict, props);
        }
        return dict;
    }
    void after_read(const records::SupplementalProperties& props) {
        if (dict) {
            sync_supplemental(dict, props);
        }
    }
};

// ---------------------------------------------------------------- description records

struct MeasurementDescriptionHandle {
    std::shared_ptr<records::MeasurementDescription> core =
        std::make_shared<records::MeasurementDescription>();
    SupplementalCache supplemental;
    py::object date_time;

    void after_read() {
        date_time = py::object();
        supplemental.after_read(core->supplemental_properties);
    }
    py::object measurement_date_time() {
        if (!date_time) {
            date_time = core->measurement_date_time_ticks
                            ? datetime_object(*core->measurement_date_time_ticks)
                            : py::none();
        }
        return date_time;
    }
};

struct VendorSpecificAdditionalConditionHandle {
    std::shared_ptr<records::VendorSpecificAdditionalCondition> core =
        std::make_shared<records::VendorSpecificAdditionalCondition>();

    void after_read() {}
};

struct TripleQScanConditionHandle {
    std::shared_ptr<records::TripleQScanCondition> core =
        std::make_shared<records::TripleQScanCondition>();
    py::object q1_range;
    py::object q3_range;

    void after_read() { q1_range = q3_range = py::object(); }
    py::object q1() { return cached_range(q1_range, core->q1_range); }
    py::object q3() { return cached_range(q3_range, core->q3_range); }
};

struct InternalAcquisitionCoreConditionHandle {
    std::shared_ptr<records::InternalAcquisitionCoreCondition> core =
        std::make_shared<records::InternalAcquisitionCoreCondition>();
    py::object mass_range;
    py::object vendor_specific_additional_condition;
    py::object triple_q_scan_condition;

    void after_read() {
        mass_range = vendor_specific_additional_condition = triple_q_scan_condition = py::object();
    }
    py::object mass() { return cached_range(mass_range, core->mass_range); }
    py::object vendor() {
        if (!vendor_specific_additional_condition) {
            const auto& nested = core->vendor_specific_additional_condition;
            vendor_specific_additional_condition =
                nested ? py::cast(std::make_shared<VendorSpecificAdditionalConditionHandle>(
                             VendorSpecificAdditionalConditionHandle{nested}))
                       : py::none();
        }
        return vendor_specific_additional_condition;
    }
    py::object triple_q() {
        if (!triple_q_scan_condition) {
            const auto& nested = core->triple_q_scan_condition;
            triple_q_scan_condition = nested
                                          ? py::cast(std::make_shared<TripleQScanConditionHandle>(
                                                TripleQScanConditionHandle{nested, {}, {}}))
                                          : py::none();
        }
        return triple_q_scan_condition;
    }
};

struct InternalAcquisitionConditionHandle {
    std::shared_ptr<records::InternalAcquisitionCondition> core =
        std::make_shared<records::InternalAcquisitionCondition>();
    py::object precursor_range;
    py::object product_indices;
    // The core condition object of the function's list that the link step chose, or None.
    py::object internal_acquisition_core_condition = py::none();

    void after_read() { precursor_range = product_indices = py::object(); }
    py::object precursor() { return cached_range(precursor_range, core->precursor_range); }
    py::object products() { return cached_list(product_indices, core->product_indices); }
};

struct QualDescriptionHandle {
    std::shared_ptr<records::QualDescription> core = std::make_shared<records::QualDescription>();
    SupplementalCache supplemental;
    py::object wavelength_arr;
    py::object core_condition_list;
    py::object condition_list;

    void after_read() {
        wavelength_arr = core_condition_list = condition_list = py::object();
        supplemental.after_read(core->supplemental_properties);
    }
    py::object wavelengths() { return cached_list(wavelength_arr, core->wavelength_arr); }
    // Both lists at once, so every linked condition holds the very object of the core list.
    void build_condition_lists() {
        if (core_condition_list) {
            return;
        }
        py::object cores = py::none();
        if (core->unique_acquisition_core_condition_list) {
            py::list list;
            for (const auto& c : *core->unique_acquisition_core_condition_list) {
                auto handle = std::make_shared<InternalAcquisitionCoreConditionHandle>();
                handle->core = c;
                list.append(py::cast(handle));
            }
            cores = list;
        }
        py::object conditions = py::none();
        if (core->unique_acquisition_condition_list) {
            py::list list;
            for (const auto& c : *core->unique_acquisition_condition_list) {
                auto handle = std::make_shared<InternalAcquisitionConditionHandle>();
                handle->core = c;
                if (c->linked_core_index && !cores.is_none()) {
                    handle->internal_acquisition_core_condition =
                        cores[py::int_(*c->linked_core_index)];
                }
                list.append(py::cast(handle));
            }
            conditions = list;
        }
        core_condition_list = cores;
        condition_list = conditions;
    }
};

struct QuanDescriptionHandle {
    std::shared_ptr<records::QuanDescription> core = std::make_shared<records::QuanDescription>();
    SupplementalCache supplemental;

    void after_read() { supplemental.after_read(core->supplemental_properties); }
};

struct FunctionDescriptionHandle {
    std::shared_ptr<records::FunctionDescription> core =
        std::make_shared<records::FunctionDescription>();
    py::object qual_description;  // set only for a qualitative function
    py::object quan_description;  // set only for a quantitative or analog function

    void after_read() {
        qual_description = py::object();
        quan_description = py::object();
        if (core->qual_description) {
            auto handle = std::make_shared<QualDescriptionHandle>();
            handle->core = core->qual_description;
            qual_description = py::cast(handle);
        }
        if (core->quan_description) {
            auto handle = std::make_shared<QuanDescriptionHandle>();
            handle->core = core->quan_description;
            quan_description = py::cast(handle);
        }
    }
};

struct InternalSpectrumDescriptionHandle {
    std::shared_ptr<records::InternalSpectrumDescription> core =
        std::make_shared<records::InternalSpectrumDescription>();
    SupplementalCache supplemental;
    py::object product_indices;
    py::object precursor_range;
    py::object mass_range;
    // The analysis layer's AcquisitionCondition, written after the read.
    py::object acquisition_condition = py::none();
    // Counted up at every later write of the link: an analysis keeps what it derived from its
    // spectra's links until one of them changes. Null when nothing keeps anything.
    std::shared_ptr<std::uint64_t> link_writes;

    void relink(py::object condition) {
        acquisition_condition = std::move(condition);
        if (link_writes) {
            ++*link_writes;
        }
    }

    void after_read() {
        product_indices = precursor_range = mass_range = py::object();
        supplemental.after_read(core->supplemental_properties);
    }
    py::object products() { return cached_list(product_indices, core->product_indices); }
    py::object precursor() { return cached_range(precursor_range, core->precursor_range); }
    py::object mass() { return cached_range(mass_range, core->mass_range); }
};

// ---------------------------------------------------------------- index entries

struct VeskInternalConversionOptionsHandle {
    std::shared_ptr<structure::VeskInternalConversionOptions> core =
        std::make_shared<structure::VeskInternalConversionOptions>();

    void after_read() {}
};

struct MeasurementIndexHandle {
    py::object reader;  // the file's QepFileReader
    structure::MeasurementIndex entry;
    bool has_position = false;
    py::object measurement_description;  // MeasurementDescriptionHandle

    MeasurementDescriptionHandle& description() {
        return measurement_description.cast<MeasurementDescriptionHandle&>();
    }
};

struct FunctionIndexHandle {
    py::object reader;
    std::int64_t position = 0;
    py::object function_description;  // FunctionDescriptionHandle

    FunctionDescriptionHandle& description() {
        return function_description.cast<FunctionDescriptionHandle&>();
    }
};

struct SpectrumIndexHandle {
    py::object reader;
    std::int64_t position = 0;
    std::int64_t profile_position = 0;
    py::object spectrum_description;  // InternalSpectrumDescriptionHandle

    InternalSpectrumDescriptionHandle& description() {
        return spectrum_description.cast<InternalSpectrumDescriptionHandle&>();
    }
};

struct JumpTableHandle {
    structure::JumpTable core;
    py::object conversion_options;      // format 3.3 and later
    py::object measurement_index_list;  // list of MeasurementIndex
};

// ---------------------------------------------------------------- filling handles

// Runs `fill`, which reads the handle's core record (or hands it one the core has read), then
// refreshes the handle's Python objects, also when the read fails half-way (the fields
// assigned so far stay on the instance).
template <typename Handle, typename Fill>
void read_into(Handle& self, Fill&& fill) {
    try {
        fill();
    } catch (...) {
        self.after_read();
        throw;
    }
    self.after_read();
}

// ---------------------------------------------------------------- creation from C++

// A FunctionIndex over a function whose description the core has read already (a whole
// function index block is read in one core call). `_index` must be imported.
inline py::object function_index_object(py::object reader, structure::FunctionIndex entry) {
    auto description = std::make_shared<FunctionDescriptionHandle>();
    read_into(*description, [&] { description->core = std::move(entry.function_description); });
    auto index = std::make_shared<FunctionIndexHandle>();
    index->reader = std::move(reader);
    index->position = entry.position;
    index->function_description = py::cast(description);
    return py::cast(index);
}

// A FunctionIndex for the function description record at the reader's cursor, as
// FunctionIndex.__create_instance(reader, position) makes it. `_index` must be imported.
inline py::object make_function_index(py::object reader, std::int64_t position) {
    structure::FunctionIndex entry =
        with_reader(reader.cast<QepFileReaderHandle&>(), [position](format::TaggedReader& r) {
            return structure::read_function_index(r, position);
        });
    return function_index_object(std::move(reader), std::move(entry));
}

// A SpectrumIndex for the spectrum description record at the reader's cursor, as
// SpectrumIndex.__create_instance(reader, position, index) makes it. `_index` must be imported.
inline py::object make_spectrum_index(py::object reader, std::int64_t position,
                                      std::int64_t spectrum_index) {
    auto& h = reader.cast<QepFileReaderHandle&>();
    auto description = std::make_shared<InternalSpectrumDescriptionHandle>();
    description->core->index = spectrum_index;
    // The new record is seen by no one else yet: it is read with the GIL released.
    read_into(*description, [&] {
        with_reader(h, [&description](format::TaggedReader& r) { description->core->read(r); });
    });
    auto index = std::make_shared<SpectrumIndexHandle>();
    index->reader = std::move(reader);
    index->position = position;
    index->spectrum_description = py::cast(description);
    return py::cast(index);
}

}  // namespace vesk::bindings
