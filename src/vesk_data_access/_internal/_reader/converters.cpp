// IntegerBitConverter and DateTimeParser: the two converters every reader holds (its fields
// convert_uint_6, convert_uint_11, convert_uint_12 and datetime_parser), made with it
// (bindings/reader_creation.hpp).
#include <pybind11/pybind11.h>

#include <cstdint>
#include <utility>

#include "bindings/datetime_value.hpp"
#include "bindings/guard.hpp"
#include "bindings/reader_creation.hpp"
#include "format/datetime.hpp"
#include "vesk_data_access/_internal/_reader/reader.hpp"

namespace vesk::bindings::reader {
namespace {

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

}  // namespace

void define_integer_bit_converter(py::module_& m) {
    py::class_<IntegerBitConverter> cls(m, "IntegerBitConverter");
    refuse_base_allocation(cls);
    cls.def(py::init([](py::object length) { return IntegerBitConverter{std::move(length)}; }),
            py::arg("length_of_bit_field"));
    cls.def_readwrite(mangled("IntegerBitConverter", "length_of_bit_field").c_str(),
                      &IntegerBitConverter::length_of_bit_field);
    cls.def(mangled("IntegerBitConverter", "get_int").c_str(), &get_bit_field, py::arg("bytes"),
            py::arg("offset"));
    // Callers may reach either mangled name: get_int is the one they use, get_method the one it
    // forwards to, and either does the whole extraction.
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

}  // namespace vesk::bindings::reader
