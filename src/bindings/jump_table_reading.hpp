// Reading a file's jump table into its Python objects, shared by the JumpTable's own factory
// and by VeskFile, which calls it directly.
#pragma once

#include <pybind11/pybind11.h>

#include <exception>
#include <memory>
#include <utility>

#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/record_handles.hpp"

namespace vesk::bindings {

namespace py = pybind11;

// The reader keeps the version the header handed it as Python objects of its own.
inline void sync_reader_version(const structure::JumpTable& table, QepFileReaderHandle& reader) {
    if (table.version_handed_to_reader) {
        reader.major_version = py::int_(table.major_version);
        reader.minor_version = py::int_(table.minor_version);
        reader.revision_version = py::int_(table.revision_version);
    }
}

inline py::object make_measurement_index(py::object reader, structure::MeasurementIndex entry) {
    auto description = std::make_shared<MeasurementDescriptionHandle>();
    description->core = entry.measurement_description;
    auto index = std::make_shared<MeasurementIndexHandle>();
    index->reader = std::move(reader);
    index->entry = std::move(entry);
    index->has_position = true;
    index->measurement_description = py::cast(description);
    return py::cast(index);
}

// The Python objects of everything the core read, also after a failure half-way.
inline void after_jump_table_read(JumpTableHandle& self, const py::object& reader_obj,
                                  QepFileReaderHandle& reader) {
    sync_reader_version(self.core, reader);
    // A new read makes a new options record; the object stays as long as the record does.
    const bool same_options =
        self.conversion_options &&
        self.conversion_options.cast<VeskInternalConversionOptionsHandle&>().core ==
            self.core.conversion_options;
    if (self.core.conversion_options && !same_options) {
        auto options = std::make_shared<VeskInternalConversionOptionsHandle>();
        options->core = self.core.conversion_options;
        self.conversion_options = py::cast(options);
    }
    if (self.core.measurement_index_list && !self.measurement_index_list) {
        py::list list;
        for (const auto& entry : *self.core.measurement_index_list) {
            list.append(make_measurement_index(reader_obj, entry));
        }
        self.measurement_index_list = list;
    }
}

// Runs `step` (JumpTable::read or JumpTable::read_measurement_index) from `reader_obj`'s cursor
// with the GIL released, so that other threads run while it hashes and decompresses. It reads
// into a copy of the table: the handle's table changes only while the GIL is held, as the
// threads that read its fields hold it.
inline void read_jump_table(JumpTableHandle& self, const py::object& reader_obj,
                            void (structure::JumpTable::*step)(format::TaggedReader&)) {
    auto& reader = reader_obj.cast<QepFileReaderHandle&>();
    structure::JumpTable table = self.core;
    std::exception_ptr failure;
    with_reader(reader, [&](format::TaggedReader& core) {
        try {
            (table.*step)(core);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    self.core = std::move(table);
    after_jump_table_read(self, reader_obj, reader);
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// A new JumpTable read completely from `reader_obj` (a QepFileReader at the file's start).
inline std::shared_ptr<JumpTableHandle> create_jump_table(const py::object& reader_obj) {
    auto self = std::make_shared<JumpTableHandle>();
    read_jump_table(*self, reader_obj, &structure::JumpTable::read);
    return self;
}

}  // namespace vesk::bindings
