// The grammar every tagged record shares: after the optional begin marker and a kind's leading
// values come properties, each a tiny-uint id and the value the id selects, for as long as the
// byte at the cursor is a tiny uint. Ids a kind does not know are skipped with one tagged value,
// so files written by newer converters still read.
#pragma once

#include <cstdint>

#include "errors.hpp"
#include "format/enums.hpp"
#include "format/tagged_values.hpp"
#include "records/range_value.hpp"

namespace vesk::records {

// `on_property(id)` reads the value of a known id and returns true, or returns false for an id
// the kind does not know (its value is then skipped). `in` is the reader or a RecordCursor.
template <typename Source, typename OnProperty>
void read_properties(Source& in, OnProperty&& on_property) {
    while (in.is_tiny_uint()) {
        const std::int64_t id = in.read_tiny_uint();
        if (!on_property(id)) {
            in.skip_object();
        }
    }
}

// A tiny uint that must be a value of `cls`, checked where it is read.
[[nodiscard]] inline std::int64_t read_enum(format::TaggedReader& reader,
                                            const format::EnumClass& cls) {
    return format::check_enum_value(cls, reader.read_tiny_uint());
}

// Two doubles, the first read being the first bound.
[[nodiscard]] inline RangeValue read_range(format::TaggedReader& reader) {
    const double first = reader.read_double();
    return RangeValue::from_bounds(first, reader.read_double());
}

struct FormatVersion {
    std::int64_t major;
    std::int64_t minor;
};

[[nodiscard]] inline FormatVersion reader_version(const format::TaggedReader& reader) {
    if (!reader.major_version() || !reader.minor_version()) {
        throw VersionNotSetError();
    }
    return {*reader.major_version(), *reader.minor_version()};
}

}  // namespace vesk::records
