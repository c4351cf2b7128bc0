// The fields of a tagged record kind, listed once. Each record header follows its struct with
// `fields_of<Record>`: every field of the record's Python class, in the order of the class
// body, with its property id, its name in the class (without the class prefix), the member
// that holds it and the kind of value it holds; in a record that compares by value, also
// whether the field takes part in the equality and hash. The property loop reads through the
// list, the condition records compare and hash through it, and the bindings check at import
// that their class defines every field of the list, in its order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "format/datetime.hpp"
#include "format/enums.hpp"
#include "format/tagged_values.hpp"
#include "records/range_value.hpp"
#include "records/record_cursor.hpp"
#include "records/record_grammar.hpp"

namespace vesk::records {

// The id of a field that no property sets: a leading or trailing value of the record, or one
// that the record's creator or a later step assigns.
inline constexpr int kNoProperty = -1;

// The kinds of value. A property's kind reads its value through the reader or a RecordCursor
// and assigns the member at once, so that a failed read leaves the fields before it as they
// are.
namespace stored {

struct Double {
    template <typename Source, typename Member>
    static void read(Source& in, Member& m) {
        m = in.read_double();
    }
};
struct Int32 {
    template <typename Source, typename Member>
    static void read(Source& in, Member& m) {
        m = in.read_int32();
    }
};
struct UInt16 {
    template <typename Source, typename Member>
    static void read(Source& in, Member& m) {
        m = in.read_uint16();
    }
};
struct Bool {
    template <typename Source, typename Member>
    static void read(Source& in, Member& m) {
        m = in.read_bool();
    }
};
// Two doubles, the first read being the first bound.
struct Range {
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        m = read_range(in);
    }
    template <typename Member>
    static void read(RecordCursor& in, Member& m) {
        m = in.read_range();
    }
};
struct String {
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        m = in.read_string();
    }
    template <typename Member>
    static void read(RecordCursor& in, Member& m) {
        m = in.by_reader([](format::TaggedReader& r) { return r.read_string(); });
    }
};
struct Int32Array {
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        m = in.read_int32_array();
    }
    template <typename Member>
    static void read(RecordCursor& in, Member& m) {
        m = in.by_reader([](format::TaggedReader& r) { return r.read_int32_array(); });
    }
};
struct SingleArray {
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        m = in.read_single_array();
    }
};
// A tiny uint that must be a value of `Cls`, checked where it is read.
template <const format::EnumClass& Cls>
struct Enum {
    static constexpr const format::EnumClass& cls = Cls;
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        m = read_enum(in, Cls);
    }
    template <typename Member>
    static void read(RecordCursor& in, Member& m) {
        static const std::uint64_t tiny_values = tiny_values_of(Cls);
        m = in.read_enum(Cls, tiny_values);
    }
};
// A date-time kept as its tick count. A count that has no calendar date fails where it is
// read, as its conversion would.
struct DateTimeTicks {
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        const std::uint64_t ticks = in.read_datetime_ticks();
        (void)format::datetime_from_ticks(ticks);
        m = ticks;
    }
};
// The supplemental properties string, added to the record's dictionary.
struct Supplemental {
    template <typename Member>
    static void read(format::TaggedReader& in, Member& m) {
        m.add_from_string(in.read_string());
    }
    template <typename Member>
    static void read(RecordCursor& in, Member& m) {
        m.add_from_string(in.by_reader([](format::TaggedReader& r) { return r.read_string(); }));
    }
};
// A whole record of kind `Record`, markers included, in place of the value. The field holds
// the new record from before it is read, as the nested record's own reader would leave it on a
// failure.
template <typename Record>
struct Nested {
    using record = Record;
    static void read(format::TaggedReader& in, std::shared_ptr<Record>& m) {
        m = std::make_shared<Record>();
        m->read(in);
    }
};
// A stored count followed by that many records of kind `Record`, assigned once all are read.
// The count is not trusted for an allocation: a count beyond the data ends at the first
// record that is not there.
template <typename Record>
struct RecordList {
    using record = Record;
    static void read(format::TaggedReader& in,
                     std::optional<std::vector<std::shared_ptr<Record>>>& m) {
        const std::int32_t count = in.read_int32();
        std::vector<std::shared_ptr<Record>> list;
        for (std::int32_t i = 0; i < count; ++i) {
            auto record = std::make_shared<Record>();
            record->read(in);
            list.push_back(std::move(record));
        }
        m = std::move(list);
    }
};
// A value that is no property; its member's type says what it holds.
struct Other {};

}  // namespace stored

// What sets a field apart from the plain rule of its kind. Every field of a record that
// compares by value says kCompared or kNotCompared (checked where the record compares), so a
// field added to such a record is decided in its list.
enum FieldTraits : unsigned {
    kPlain = 0,
    // Takes part in the equality and hash of a condition record, in the list's order.
    kCompared = 1,
    // Takes no part in the equality and hash of a condition record.
    kNotCompared = 2,
};

// One field: property id `Id` (or kNoProperty), member `Member`, kind `Kind` (stored::...).
template <int Id, auto Member, typename Kind, unsigned Traits = kPlain>
struct Field {
    static constexpr int id = Id;
    static constexpr auto member = Member;
    using kind = Kind;
    static constexpr unsigned traits = Traits;
    std::string_view name;
};

// A field that no property sets.
template <auto Member, unsigned Traits = kPlain>
using Unstored = Field<kNoProperty, Member, stored::Other, Traits>;

// The fields of `Record`, a tuple of Field; each record header specialises it.
template <typename Record>
inline constexpr std::tuple<> fields_of{};

template <typename Record>
using FieldsOf = std::remove_cvref_t<decltype(fields_of<Record>)>;

// Calls `f(field)` for every field of `Record`, in order.
template <typename Record, typename F>
void for_each_field(F&& f) {
    std::apply([&](const auto&... field) { (f(field), ...); }, fields_of<Record>);
}

namespace fields_detail {

inline constexpr std::size_t kNoField = ~std::size_t{0};

// The place in `Fields` of the field with property id `Id`, or kNoField.
template <int Id, typename Fields, std::size_t... I>
consteval std::size_t place_of(std::index_sequence<I...> /*places*/) {
    std::size_t place = kNoField;
    ((std::tuple_element_t<I, Fields>::id == Id ? (place = I) : 0), ...);
    return place;
}

// Reads the value of property `Id` into its field, or returns false when no field has `Id`.
template <int Id, typename Record, typename Source>
bool read_id(Record& record, Source& in) {
    using Fields = FieldsOf<Record>;
    constexpr std::size_t place =
        place_of<Id, Fields>(std::make_index_sequence<std::tuple_size_v<Fields>>());
    if constexpr (place == kNoField) {
        return false;
    } else {
        using F = std::tuple_element_t<place, Fields>;
        F::kind::read(in, record.*F::member);
        return true;
    }
}

}  // namespace fields_detail

// Reads the value of property `id` into its field and returns true, or returns false for an id
// that no field of `Record` has: the `on_property` of read_properties. A switch over every id
// a tiny uint holds, so that each record kind dispatches through one jump table to the read
// of its field, as a switch written out by hand would. Always inlined: spectrum descriptions
// are read by the ten thousand, and a call per property costs more than the rest of its read.
// Call it from a lambda inside the record's own read, where the compiler sees the only use.
template <typename Record, typename Source>
[[gnu::always_inline]] inline bool read_field(Record& record, Source& in, std::int64_t id) {
    using fields_detail::read_id;
#define VESK_FIELD_CASE(n) \
    case (n):              \
        return read_id<(n)>(record, in);
#define VESK_FIELD_CASES_8(n) \
    VESK_FIELD_CASE(n)        \
    VESK_FIELD_CASE((n) + 1)  \
    VESK_FIELD_CASE((n) + 2)  \
    VESK_FIELD_CASE((n) + 3)  \
    VESK_FIELD_CASE((n) + 4)  \
    VESK_FIELD_CASE((n) + 5)  \
    VESK_FIELD_CASE((n) + 6)  \
    VESK_FIELD_CASE((n) + 7)
    // Property ids are tiny uints, 0 to 55: seven times eight cases.
    switch (id) {
        VESK_FIELD_CASES_8(0)
        VESK_FIELD_CASES_8(8)
        VESK_FIELD_CASES_8(16)
        VESK_FIELD_CASES_8(24)
        VESK_FIELD_CASES_8(32)
        VESK_FIELD_CASES_8(40)
        VESK_FIELD_CASES_8(48)
        default:
            return false;
    }
#undef VESK_FIELD_CASES_8
#undef VESK_FIELD_CASE
}

// Whether field `F` of a record that compares by value takes part in its equality and hash.
template <typename F>
consteval bool is_compared() {
    constexpr bool compared = (F::traits & kCompared) != 0;
    static_assert(compared != ((F::traits & kNotCompared) != 0),
                  "a field of a record that compares by value is kCompared or kNotCompared");
    return compared;
}

// Calls `f(field)` for every field of `Record` that takes part in its equality and hash, in
// order: the fields that the equality compares are the fields that the hash folds.
template <typename Record, typename F>
void for_each_compared_field(F&& f) {
    for_each_field<Record>([&](const auto& field) {
        if constexpr (is_compared<std::remove_cvref_t<decltype(field)>>()) {
            f(field);
        }
    });
}

// Field-by-field equality of the fields that take part, in order, up to the first difference.
template <typename Record, typename Same>
bool equal_fields(const Record& a, const Record& b, Same&& same) {
    return std::apply(
        [&](const auto&... f) {
            return ([&](const auto& field) {
                using F = std::remove_cvref_t<decltype(field)>;
                if constexpr (is_compared<F>()) {
                    return same(a.*F::member, b.*F::member);
                } else {
                    return true;
                }
            }(f) && ...);
        },
        fields_of<Record>);
}

}  // namespace vesk::records
