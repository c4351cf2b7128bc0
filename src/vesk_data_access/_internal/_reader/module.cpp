// vesk_data_access._internal._reader: QepFileReader, the one reader of an open Vesk file, with
// IntegerBitConverter, DateTimeParser and XicInfo. Every byte is read and every value decoded
// in the core (io/reader.hpp); this module gives the reader its Python face under the
// class-private names the rest of the package uses.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/datetime_value.hpp"
#include "bindings/error_translation.hpp"
#include "bindings/guard.hpp"
#include "bindings/reader_creation.hpp"
#include "bindings/reader_handle.hpp"
#include "format/datetime.hpp"
#include "format/enums.hpp"
#include "vesk_data_access/_internal/_reader/block_decoders.hpp"

namespace py = pybind11;

namespace vesk::bindings {
namespace {

constexpr const char* kReaderName = "QepFileReader";
constexpr const char* kModuleName = "vesk_data_access._internal._reader";

std::string reader_member(const char* name) {
    return mangled(kReaderName, name);
}

py::bytes to_bytes(std::span<const std::uint8_t> data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The members of VeskSymbols by value, taken once at init: reading a marker then costs no
// enumeration call. Values without a member are refused by the core before a look-up.
std::vector<PyObject*>& symbol_members() {
    static std::vector<PyObject*> members;
    return members;
}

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

// The low 64 bits of any Python int (two's complement for negative ones), through the
// interpreter's own `&` so that a non-int fails as the expression would.
std::uint64_t low_64_bits(const py::handle& value) {
    static const py::int_ all_ones(0xFFFFFFFFFFFFFFFFULL);
    PyObject* masked = PyNumber_And(value.ptr(), all_ones.ptr());
    if (masked == nullptr) {
        throw py::error_already_set();
    }
    const unsigned long long v = PyLong_AsUnsignedLongLong(masked);
    Py_DECREF(masked);
    if (PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    return v;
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

// ---- QepFileReader.__stream: the open file as subsystem 5 sees it (closed, close()).

struct FileStream {
    std::shared_ptr<ReaderHandle> reader;
};

// ---- IntegerBitConverter

std::int32_t wrap_int32(std::int64_t v) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// Extracts `length` bits, most significant bit first, starting at bit `offset` of `bytes`
// (an int standing for one byte that serves for every position, or an indexable byte string).
// The field factor and the offset are 32-bit signed integers and the sum a 64-bit integer, as
// the writers of the format compute them.
std::int64_t get_bit_field(const IntegerBitConverter& self, const py::object& bytes,
                           const py::object& offset_arg) {
    const auto length = self.length_of_bit_field.cast<std::int64_t>();
    const std::int32_t offset = wrap_int32(offset_arg.cast<std::int64_t>());
    if (length - 1 < 0) {
        throw py::value_error("negative shift count");
    }
    std::int32_t factor = length - 1 >= 32 ? 0 : wrap_int32(std::int64_t{1} << (length - 1));
    std::int64_t result = 0;
    const bool single_byte = PyLong_CheckExact(bytes.ptr()) != 0;
    const std::uint64_t single = single_byte ? low_64_bits(bytes) & 0xFF : 0;
    const bool is_bytes = PyBytes_Check(bytes.ptr()) != 0;
    for (std::int64_t num = 0; num < length; ++num) {
        const std::int64_t bit_pos = offset + num;
        const std::int64_t byte_ndx = bit_pos / 8;
        const std::int64_t within = ((bit_pos % 8) + 8) % 8;
        const std::uint64_t mask = 0x80U >> within;
        std::uint64_t value = single;
        if (!single_byte) {
            if (is_bytes) {
                const auto n = static_cast<std::int64_t>(PyBytes_GET_SIZE(bytes.ptr()));
                const std::int64_t i = byte_ndx < 0 ? byte_ndx + n : byte_ndx;
                if (i < 0 || i >= n) {
                    throw py::index_error("index out of range");
                }
                value = static_cast<std::uint8_t>(PyBytes_AS_STRING(bytes.ptr())[i]);
            } else {
                value = low_64_bits(bytes[py::int_(byte_ndx)]) & 0xFF;
            }
        }
        if ((value & mask) == mask) {
            result += factor;
        }
        factor >>= 1;
    }
    return result;
}

void define_reader(py::module_& m, ReaderClass& cls) {
    add_construction_guard(cls);
    // Callers reach the factory through the class, so a static method serves.
    cls.def_static(
        reader_member("create_instance").c_str(),
        [](const PathArg& file_path) { return create_reader(file_path.value); },
        py::arg("file_path"));
    cls.def(
        reader_member("set_version").c_str(),
        [](ReaderHandle& r, py::object major, py::object minor, py::object revision) {
            try {
                r.core.set_version(major.cast<std::int64_t>(), minor.cast<std::int64_t>(),
                                   revision.cast<std::int64_t>());
            } catch (const py::cast_error&) {
                // Stored unchanged below; the core's copy serves integer versions only.
            }
            r.major_version = std::move(major);
            r.minor_version = std::move(minor);
            r.revision_version = std::move(revision);
        },
        py::arg("major"), py::arg("minor"), py::arg("revision"));
    cls.def(reader_member("get_absolute_position").c_str(),
            [](const ReaderHandle& r) { return r.core.absolute_position(); });
    cls.def(reader_member("get_file_channel_size").c_str(),
            [](const ReaderHandle& r) { return r.core.file_channel_size(); });
    cls.def(
        reader_member("set_buffer").c_str(),
        [](ReaderHandle& r, const py::int_& position, const py::int_& required_size,
           const py::object& force_update_buffer) {
            r.core.set_buffer(saturated(position), saturated(required_size),
                              PyObject_IsTrue(force_update_buffer.ptr()) == 1);
        },
        py::arg("position"), py::arg("required_size") = py::int_(0),
        py::arg("force_update_buffer") = false);
    cls.def(
        reader_member("ensure_buffer").c_str(),
        [](ReaderHandle& r, const py::int_& required_size) {
            r.core.ensure_buffer(saturated(required_size));
        },
        py::arg("required_size"));
    cls.def(reader_member("set_decompressed_buffer").c_str(),
            [](ReaderHandle& r) { r.core.set_decompressed_buffer(); });
    cls.def(reader_member("reset_decompressed_buffer").c_str(),
            [](ReaderHandle& r) { r.core.reset_decompressed_buffer(); });
    cls.def(
        reader_member("get_bytes").c_str(),
        [](ReaderHandle& r, const py::int_& size) {
            return to_bytes(r.core.get_bytes(saturated(size)));
        },
        py::arg("size"));
    cls.def(
        reader_member("skip_bytes").c_str(),
        [](ReaderHandle& r, const py::int_& size) { r.core.skip_bytes(saturated(size)); },
        py::arg("size"));

    cls.def(
        reader_member("confirm_vesk_symbol").c_str(),
        [](ReaderHandle& r, const py::object& symbol) {
            r.core.confirm_vesk_symbol(symbol_of(symbol));
        },
        py::arg("symbol"));
    cls.def(reader_member("is_tiny_uint").c_str(),
            [](const ReaderHandle& r) { return r.core.is_tiny_uint(); });
    cls.def(reader_member("read_vesk_symbol").c_str(),
            [](ReaderHandle& r) { return symbol_object(r.core.read_vesk_symbol()); });
    cls.def(reader_member("read_bool").c_str(), [](ReaderHandle& r) { return r.core.read_bool(); });
    cls.def(reader_member("read_tiny_uint").c_str(),
            [](ReaderHandle& r) { return r.core.read_tiny_uint(); });
    cls.def(reader_member("read_mini_uint").c_str(),
            [](ReaderHandle& r) { return r.core.read_mini_uint(); });
    cls.def(reader_member("read_int16").c_str(),
            [](ReaderHandle& r) { return r.core.read_int16(); });
    cls.def(reader_member("read_uint16").c_str(),
            [](ReaderHandle& r) { return r.core.read_uint16(); });
    cls.def(reader_member("read_int32").c_str(),
            [](ReaderHandle& r) { return r.core.read_int32(); });
    cls.def(reader_member("read_uint32").c_str(),
            [](ReaderHandle& r) { return r.core.read_uint32(); });
    cls.def(reader_member("read_uint16_or_32").c_str(),
            [](ReaderHandle& r) { return r.core.read_uint16_or_32(); });
    cls.def(reader_member("read_int64").c_str(),
            [](ReaderHandle& r) { return r.core.read_int64(); });
    cls.def(reader_member("read_uint64").c_str(),
            [](ReaderHandle& r) { return r.core.read_uint64(); });
    cls.def(reader_member("read_single").c_str(),
            [](ReaderHandle& r) { return r.core.read_single(); });
    cls.def(reader_member("read_double").c_str(),
            [](ReaderHandle& r) { return r.core.read_double(); });

    cls.def(reader_member("read_int32_array").c_str(),
            [](ReaderHandle& r) { return py::cast(r.core.read_int32_array()); });
    cls.def(reader_member("read_int64_array").c_str(),
            [](ReaderHandle& r) { return py::cast(r.core.read_int64_array()); });
    cls.def(reader_member("read_single_array").c_str(),
            [](ReaderHandle& r) { return py::cast(r.core.read_single_array()); });
    cls.def(reader_member("read_string").c_str(), [](ReaderHandle& r) {
        const std::string text = r.core.read_string();  // already checked for its codec
        PyObject* s =
            PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "strict");
        if (s == nullptr) {
            throw py::error_already_set();
        }
        return py::reinterpret_steal<py::str>(s);
    });
    cls.def(reader_member("read_datetime").c_str(),
            [](ReaderHandle& r) { return datetime_object(r.core.read_datetime_ticks()); });

    add_block_decoders(cls);

    cls.def(reader_member("skip_object").c_str(), [](ReaderHandle& r) { r.core.skip_object(); });
    cls.def(reader_member("skip_collection").c_str(),
            [](ReaderHandle& r) { r.core.skip_collection(); });

    // ---- fields, read-only
    py::class_<FileStream> stream(m, "_FileStream");
    stream.def_property_readonly(
        "closed", [](const FileStream& s) { return s.reader->core.source().closed(); });
    // Closing reads the window's missing bytes first: under the reader's lock, as every call
    // that reads.
    stream.def("close",
               [](FileStream& s) { with_reader(*s.reader, [](io::Reader& r) { r.close(); }); });
    // The type lives on without a module attribute: the module's names are fixed.
    stream.inc_ref();
    py::delattr(m, "_FileStream");

    cls.def_property_readonly(reader_member("stream").c_str(),
                              [](const std::shared_ptr<ReaderHandle>& r) { return FileStream{r}; });
    cls.def_property_readonly(reader_member("local_position").c_str(),
                              [](const ReaderHandle& r) { return r.core.local_position(); });
    cls.def_property_readonly(
        reader_member("origin_of_local_position").c_str(),
        [](const ReaderHandle& r) { return r.core.origin_of_local_position(); });
    // "decompressd" is the field's published name, misspelt as callers reach it: kept so.
    cls.def_property_readonly(
        reader_member("after_decompressd_position").c_str(),
        [](const ReaderHandle& r) { return r.core.after_decompressed_position(); });
    cls.def_property_readonly(reader_member("default_buffer_size").c_str(),
                              [](const ReaderHandle& r) { return r.core.default_buffer_size(); });
    cls.def_property_readonly(reader_member("stream_length").c_str(),
                              [](const ReaderHandle& r) { return r.core.stream_length(); });
    cls.def_property_readonly(reader_member("is_small_file").c_str(),
                              [](const ReaderHandle& r) { return r.core.is_small_file(); });
    cls.def_property_readonly(reader_member("common_buffer").c_str(),
                              [](const ReaderHandle& r) { return to_bytes(r.core.buffer()); });
    cls.def_property_readonly(reader_member("convert_uint_6").c_str(),
                              [](const ReaderHandle& r) { return r.convert_uint_6; });
    cls.def_property_readonly(reader_member("convert_uint_11").c_str(),
                              [](const ReaderHandle& r) { return r.convert_uint_11; });
    cls.def_property_readonly(reader_member("convert_uint_12").c_str(),
                              [](const ReaderHandle& r) { return r.convert_uint_12; });
    cls.def_property_readonly(reader_member("datetime_parser").c_str(),
                              [](const ReaderHandle& r) { return r.datetime_parser; });
    const auto version = [&cls](const char* name, py::object ReaderHandle::*field) {
        cls.def_property_readonly(
            reader_member(name).c_str(), [name, field](const ReaderHandle& r) {
                return assigned_or_missing(r.*field, kReaderName, reader_member(name));
            });
    };
    version("major_version", &ReaderHandle::major_version);
    version("minor_version", &ReaderHandle::minor_version);
    version("revision_version", &ReaderHandle::revision_version);
}

void define_integer_bit_converter(py::module_& m) {
    py::class_<IntegerBitConverter> cls(m, "IntegerBitConverter");
    refuse_base_allocation(cls);
    cls.def(py::init([](py::object length) { return IntegerBitConverter{std::move(length)}; }),
            py::arg("length_of_bit_field"));
    cls.def_readwrite(mangled("IntegerBitConverter", "length_of_bit_field").c_str(),
                      &IntegerBitConverter::length_of_bit_field);
    cls.def(mangled("IntegerBitConverter", "get_int").c_str(), &get_bit_field, py::arg("bytes"),
            py::arg("offset"));
    // Both names are published: get_int is the one callers use, get_method the one it forwards
    // to, and either does the whole extraction.
    cls.def(mangled("IntegerBitConverter", "get_method").c_str(), &get_bit_field, py::arg("bytes"),
            py::arg("offset"));
}

void define_datetime_parser(py::module_& m) {
    py::class_<DateTimeParser> cls(m, "DateTimeParser");
    const auto constant = [&cls](const char* name, py::object value) {
        cls.attr(mangled("DateTimeParser", name).c_str()) = std::move(value);
    };
    constant("TICKS_MASK", py::int_(format::kTicksMask));
    constant("EPOCH_TICKS", py::int_(format::kEpochTicks));
    constant("UTC_MASK", py::int_(format::kUtcMask));
    constant("TICKS_PER_MSEC", py::int_(format::kTicksPerMsec));
    add_construction_guard(cls);
    cls.def_static(mangled("DateTimeParser", "create_instance").c_str(),
                   []() { return DateTimeParser{}; });
    cls.def(
        mangled("DateTimeParser", "get_datetime").c_str(),
        [](const DateTimeParser&, const py::object& ticks) {
            return datetime_object(low_64_bits(ticks));
        },
        py::arg("ticks"));
}

}  // namespace
}  // namespace vesk::bindings

PYBIND11_MODULE(_reader, m) {
    using namespace vesk::bindings;
    register_error_translator();
    (void)datetime_api();  // a module that cannot make date-times fails to load

    // The module's names, bound in the order the package loads them.
    m.attr("tzlocal") = py::module_::import("dateutil.tz").attr("tzlocal");
    m.attr("zstd") = py::module_::import("vesk_data_access.zstd");
    py::object symbols =
        py::module_::import("vesk_data_access._internal._enum").attr("VeskSymbols");
    m.attr("VeskSymbols") = symbols;
    m.attr("VeskException") =
        py::module_::import("vesk_data_access.exception").attr("VeskException");
    py::module_ common = py::module_::import("vesk_data_access.common");
    m.attr("SpectrumPoint") = common.attr("SpectrumPoint");
    m.attr("ChromatogramPoint") = common.attr("ChromatogramPoint");
    for (const char* name : {"datetime", "os", "struct", "sys", "itertools"}) {
        m.attr(name) = py::module_::import(name);
    }
    load_symbol_members(symbols);

    ReaderClass reader(m, "QepFileReader");
    define_reader(m, reader);
    define_integer_bit_converter(m);
    define_datetime_parser(m);
    add_xic_info(m);
}
