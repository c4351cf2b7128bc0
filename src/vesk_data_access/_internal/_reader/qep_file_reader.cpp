// QepFileReader: the one reader of an open Vesk file, its window and tagged values under the
// class-private names the rest of the package uses. Every byte is read and every value decoded
// in the core (io/reader.hpp), under the reader's lock as in every call that reads the file
// (with_reader); Python values are made from what the core gave once the lock is dropped. The
// block decoders are in block_decoders.cpp.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bindings/datetime_value.hpp"
#include "bindings/guard.hpp"
#include "bindings/qep_file_reader_handle.hpp"
#include "bindings/reader_creation.hpp"
#include "format/enums.hpp"
#include "vesk_data_access/_internal/_reader/reader.hpp"

namespace vesk::bindings::reader {
namespace {

std::string reader_member(const char* name) {
    return mangled(kReaderClass, name);
}

py::bytes to_bytes(std::span<const std::uint8_t> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The reader's bytes, copied while its lock is held: the view dies with the next move.
std::vector<std::uint8_t> copy_of(std::span<const std::uint8_t> data) {
    return {data.begin(), data.end()};
}

// The members of VeskSymbols by value, taken once at init: reading a marker then costs no
// enumeration call. Values without a member are refused by the core before a look-up.
std::vector<PyObject*>& symbol_members() {
    static std::vector<PyObject*> members;
    return members;
}

}  // namespace

void load_symbol_members(const py::object& symbols) {
    std::vector<PyObject*>& members = symbol_members();
    for (const format::EnumMember& member : format::kVeskSymbols.members) {
        const auto v = static_cast<std::size_t>(member.value);
        if (members.size() <= v) {
            members.resize(v + 1, nullptr);
        }
        members[v] = symbols(member.value).release().ptr();
    }
}

namespace {

py::object symbol_object(format::VeskSymbol symbol) {
    return py::reinterpret_borrow<py::object>(
        symbol_members().at(static_cast<std::size_t>(symbol)));
}

// The symbol whose member `obj` is; nothing for any other object. Members compare by identity,
// so anything but the member itself never matches a symbol read.
std::optional<format::VeskSymbol> symbol_of(const py::handle& obj) {
    const std::vector<PyObject*>& members = symbol_members();
    for (std::size_t v = 0; v < members.size(); ++v) {
        if (members[v] == obj.ptr()) {
            return static_cast<format::VeskSymbol>(v);
        }
    }
    return std::nullopt;
}

// Positions and sizes are unbounded ints for the caller; beyond 64 bits they are saturated,
// which gives the same outcome (out of range, or "to the end of the data").
std::int64_t saturated(const py::int_& value) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
    if (overflow != 0) {
        return overflow > 0 ? INT64_MAX : INT64_MIN;
    }
    if (v == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    return v;
}

// ---- QepFileReader.__stream: the open file as VeskFile sees it (closed, close()).

struct FileStream {
    std::shared_ptr<QepFileReaderHandle> reader;
};

}  // namespace

void define_reader(py::module_& m, ReaderClass& cls) {
    using format::TaggedReader;
    add_construction_guard(cls);
    // Callers reach the factory through the class, so a static method serves.
    cls.def_static(
        reader_member("create_instance").c_str(),
        [](const PathArg& file_path) { return create_reader(file_path.value); },
        py::arg("file_path"));
    cls.def(
        reader_member("set_version").c_str(),
        [](QepFileReaderHandle& r, py::object major, py::object minor, py::object revision) {
            std::optional<std::array<std::int64_t, 3>> integers;
            try {
                integers = {major.cast<std::int64_t>(), minor.cast<std::int64_t>(),
                            revision.cast<std::int64_t>()};
            } catch (const py::cast_error&) {
                // Stored unchanged below; the core's copy serves integer versions only.
            }
            if (integers) {
                with_reader(r, [&integers](TaggedReader& c) {
                    c.set_version((*integers)[0], (*integers)[1], (*integers)[2]);
                });
            }
            r.major_version = std::move(major);
            r.minor_version = std::move(minor);
            r.revision_version = std::move(revision);
        },
        py::arg("major"), py::arg("minor"), py::arg("revision"));
    cls.def(reader_member("get_absolute_position").c_str(),
            locked([](const TaggedReader& c) { return c.absolute_position(); }));
    // Fixed when the file is opened: read without the lock.
    cls.def(reader_member("get_file_channel_size").c_str(),
            [](const QepFileReaderHandle& r) { return r.core.file_channel_size(); });
    cls.def(
        reader_member("set_buffer").c_str(),
        [](QepFileReaderHandle& r, const py::int_& position, const py::int_& required_size,
           const py::object& force_update_buffer) {
            const std::int64_t at = saturated(position);
            const std::int64_t size = saturated(required_size);
            const bool force = PyObject_IsTrue(force_update_buffer.ptr()) == 1;
            with_reader(r, [=](TaggedReader& c) { c.set_buffer(at, size, force); });
        },
        py::arg("position"), py::arg("required_size") = py::int_(0),
        py::arg("force_update_buffer") = false);
    cls.def(
        reader_member("ensure_buffer").c_str(),
        [](QepFileReaderHandle& r, const py::int_& required_size) {
            const std::int64_t size = saturated(required_size);
            with_reader(r, [size](TaggedReader& c) { c.ensure_buffer(size); });
        },
        py::arg("required_size"));
    cls.def(reader_member("set_decompressed_buffer").c_str(),
            locked([](TaggedReader& c) { c.set_decompressed_buffer(); }));
    cls.def(reader_member("reset_decompressed_buffer").c_str(),
            locked([](TaggedReader& c) { c.reset_decompressed_buffer(); }));
    cls.def(
        reader_member("get_bytes").c_str(),
        [](QepFileReaderHandle& r, const py::int_& size) {
            const std::int64_t n = saturated(size);
            return to_bytes(
                with_reader(r, [n](TaggedReader& c) { return copy_of(c.get_bytes(n)); }));
        },
        py::arg("size"));
    cls.def(
        reader_member("skip_bytes").c_str(),
        [](QepFileReaderHandle& r, const py::int_& size) {
            const std::int64_t n = saturated(size);
            with_reader(r, [n](TaggedReader& c) { c.skip_bytes(n); });
        },
        py::arg("size"));

    cls.def(
        reader_member("confirm_vesk_symbol").c_str(),
        [](QepFileReaderHandle& r, const py::object& symbol) {
            const std::optional<format::VeskSymbol> expected = symbol_of(symbol);
            with_reader(r, [expected](TaggedReader& c) { c.confirm_vesk_symbol(expected); });
        },
        py::arg("symbol"));
    cls.def(reader_member("is_tiny_uint").c_str(),
            locked([](const TaggedReader& c) { return c.is_tiny_uint(); }));
    cls.def(reader_member("read_vesk_symbol").c_str(), [](QepFileReaderHandle& r) {
        return symbol_object(with_reader(r, [](TaggedReader& c) { return c.read_vesk_symbol(); }));
    });
    cls.def(reader_member("read_bool").c_str(),
            locked([](TaggedReader& c) { return c.read_bool(); }));
    cls.def(reader_member("read_tiny_uint").c_str(),
            locked([](TaggedReader& c) { return c.read_tiny_uint(); }));
    cls.def(reader_member("read_mini_uint").c_str(),
            locked([](TaggedReader& c) { return c.read_mini_uint(); }));
    cls.def(reader_member("read_int16").c_str(),
            locked([](TaggedReader& c) { return c.read_int16(); }));
    cls.def(reader_member("read_uint16").c_str(),
            locked([](TaggedReader& c) { return c.read_uint16(); }));
    cls.def(reader_member("read_int32").c_str(),
            locked([](TaggedReader& c) { return c.read_int32(); }));
    cls.def(reader_member("read_uint32").c_str(),
            locked([](TaggedReader& c) { return c.read_uint32(); }));
    cls.def(reader_member("read_uint16_or_32").c_str(),
            locked([](TaggedReader& c) { return c.read_uint16_or_32(); }));
    cls.def(reader_member("read_int64").c_str(),
            locked([](TaggedReader& c) { return c.read_int64(); }));
    cls.def(reader_member("read_uint64").c_str(),
            locked([](TaggedReader& c) { return c.read_uint64(); }));
    cls.def(reader_member("read_single").c_str(),
            locked([](TaggedReader& c) { return c.read_single(); }));
    cls.def(reader_member("read_double").c_str(),
            locked([](TaggedReader& c) { return c.read_double(); }));

    // The arrays and the text are read under the lock and become Python objects after it.
    cls.def(reader_member("read_int32_array").c_str(),
            locked([](TaggedReader& c) { return c.read_int32_array(); }));
    cls.def(reader_member("read_int64_array").c_str(),
            locked([](TaggedReader& c) { return c.read_int64_array(); }));
    cls.def(reader_member("read_single_array").c_str(),
            locked([](TaggedReader& c) { return c.read_single_array(); }));
    cls.def(reader_member("read_string").c_str(), [](QepFileReaderHandle& r) {
        // Already checked for its codec.
        const std::string text = with_reader(r, [](TaggedReader& c) { return c.read_string(); });
        PyObject* s =
            PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
        if (s == nullptr) {
            throw py::error_already_set();
        }
        return py::reinterpret_steal<py::str>(s);
    });
    cls.def(reader_member("read_datetime").c_str(), [](QepFileReaderHandle& r) {
        return datetime_object(
            with_reader(r, [](TaggedReader& c) { return c.read_datetime_ticks(); }));
    });

    add_block_decoders(cls);

    cls.def(reader_member("skip_object").c_str(), locked([](TaggedReader& c) { c.skip_object(); }));
    cls.def(reader_member("skip_collection").c_str(),
            locked([](TaggedReader& c) { c.skip_collection(); }));

    // ---- fields, read-only
    py::class_<FileStream> stream(m, "_FileStream");
    stream.def_property_readonly("closed", [](const FileStream& s) {
        return with_reader(*s.reader, [](const TaggedReader& c) { return c.source().closed(); });
    });
    // Closing reads the window's missing bytes first: under the reader's lock, as every call
    // that reads.
    stream.def("close",
               [](FileStream& s) { with_reader(*s.reader, [](TaggedReader& r) { r.close(); }); });
    // The type lives on without a module attribute: the module's names are fixed.
    stream.inc_ref();
    py::delattr(m, "_FileStream");

    cls.def_property_readonly(
        reader_member("stream").c_str(),
        [](const std::shared_ptr<QepFileReaderHandle>& r) { return FileStream{r}; });
    cls.def_property_readonly(reader_member("local_position").c_str(),
                              locked([](const TaggedReader& c) { return c.local_position(); }));
    cls.def_property_readonly(
        reader_member("origin_of_local_position").c_str(),
        locked([](const TaggedReader& c) { return c.origin_of_local_position(); }));
    // Misspelt "decompressd" in the name that callers reach (its mangled name): kept so.
    cls.def_property_readonly(
        reader_member("after_decompressd_position").c_str(),
        locked([](const TaggedReader& c) { return c.after_decompressed_position(); }));
    // The three below are fixed when the file is opened: read without the lock.
    cls.def_property_readonly(
        reader_member("default_buffer_size").c_str(),
        [](const QepFileReaderHandle& r) { return r.core.default_buffer_size(); });
    cls.def_property_readonly(reader_member("stream_length").c_str(),
                              [](const QepFileReaderHandle& r) { return r.core.stream_length(); });
    cls.def_property_readonly(reader_member("is_small_file").c_str(),
                              [](const QepFileReaderHandle& r) { return r.core.is_small_file(); });
    cls.def_property_readonly(reader_member("common_buffer").c_str(), [](QepFileReaderHandle& r) {
        return to_bytes(with_reader(r, [](const TaggedReader& c) { return copy_of(c.buffer()); }));
    });
    cls.def_property_readonly(reader_member("convert_uint_6").c_str(),
                              [](const QepFileReaderHandle& r) { return r.convert_uint_6; });
    cls.def_property_readonly(reader_member("convert_uint_11").c_str(),
                              [](const QepFileReaderHandle& r) { return r.convert_uint_11; });
    cls.def_property_readonly(reader_member("convert_uint_12").c_str(),
                              [](const QepFileReaderHandle& r) { return r.convert_uint_12; });
    cls.def_property_readonly(reader_member("datetime_parser").c_str(),
                              [](const QepFileReaderHandle& r) { return r.datetime_parser; });
    const auto version = [&cls](const char* name, py::object QepFileReaderHandle::*field) {
        cls.def_property_readonly(
            reader_member(name).c_str(), [name, field](const QepFileReaderHandle& r) {
                return assigned_or_missing(r.*field, kReaderClass, reader_member(name));
            });
    };
    version("major_version", &QepFileReaderHandle::major_version);
    version("minor_version", &QepFileReaderHandle::minor_version);
    version("revision_version", &QepFileReaderHandle::revision_version);
}

}  // namespace vesk::bindings::reader
