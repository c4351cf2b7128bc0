// A cursor for reading the values of a record quickly where thousands of records lie back to
// back in one decompressed block (the descriptions of a spectrum index block).
//
// While the reader has a block open, a value that is complete and well formed at the cursor is
// decoded straight from the block's bytes, with no call into the reader. Anything else, a lead
// byte of another kind, a value cut short by the end of the block, a kind decoded nowhere but
// in the reader (texts, arrays, skipped values), is handed to the reader at the very same
// position: errors, and the reader's rules for odd positions, stay the reader's own. Outside a
// block every value is the reader's.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "format/enums.hpp"
#include "format/tagged_values.hpp"
#include "records/range_value.hpp"

namespace vesk::records {

// Bit v set when `cls(v)` is the member of value v, for the tiny uints v of 0 to 63.
[[nodiscard]] inline std::uint64_t tiny_values_of(const format::EnumClass& cls) {
    std::uint64_t values = 0;
    for (std::int64_t v = 0; v < 64; ++v) {
        if (cls.lookup(v) == v) {
            values |= std::uint64_t{1} << static_cast<unsigned>(v);
        }
    }
    return values;
}

class RecordCursor {
  public:
    explicit RecordCursor(format::TaggedReader& reader) : reader_(reader) { take(); }

    // The reader, for what needs no cursor position (the format version). Call finish() before
    // anything that reads or moves it.
    [[nodiscard]] const format::TaggedReader& reader() const { return reader_; }

    // Any other read, done by the reader at the cursor's position.
    template <typename Read>
    auto by_reader(Read&& read) {
        finish();
        auto value = read(reader_);
        take();
        return value;
    }
    // Moves the reader to the cursor's position. Call it before anything else uses the reader
    // and once the record is read.
    void finish() {
        if (fast_ && pos_ != taken_) {
            reader_.skip_bytes(static_cast<std::int64_t>(pos_ - taken_));
            taken_ = pos_;
        }
    }

    void confirm_vesk_symbol(format::VeskSymbol symbol) {
        const auto value = static_cast<std::uint16_t>(symbol);
        if (fast_ && data_.size() - pos_ >= 2 && data_[pos_] == (0x80 | (value >> 8)) &&
            data_[pos_ + 1] == (value & 0xFF)) {
            pos_ += 2;
            return;
        }
        by_reader([symbol](format::TaggedReader& r) {
            r.confirm_vesk_symbol(symbol);
            return 0;
        });
    }
    // A tiny uint is 0x00-0x37 (0x38-0x3F are the booleans).
    [[nodiscard]] bool is_tiny_uint() {
        if (fast_ && pos_ < data_.size()) {
            return data_[pos_] < 0x38;
        }
        return by_reader([](format::TaggedReader& r) { return r.is_tiny_uint(); });
    }
    [[nodiscard]] std::int64_t read_tiny_uint() {
        if (fast_ && pos_ < data_.size() && data_[pos_] < 0x40) {
            return data_[pos_++];
        }
        return by_reader([](format::TaggedReader& r) { return r.read_tiny_uint(); });
    }
    // A tiny uint that must be a value of `cls`; `tiny_values` is tiny_values_of(cls).
    [[nodiscard]] std::int64_t read_enum(const format::EnumClass& cls, std::uint64_t tiny_values) {
        if (fast_ && pos_ < data_.size() && data_[pos_] < 0x40 &&
            ((tiny_values >> data_[pos_]) & 1U) != 0) {
            return data_[pos_++];
        }
        return by_reader([&cls](format::TaggedReader& r) {
            return format::check_enum_value(cls, r.read_tiny_uint());
        });
    }
    [[nodiscard]] bool read_bool() {
        if (fast_ && pos_ < data_.size() &&
            (data_[pos_] == format::lead::kFalse || data_[pos_] == format::lead::kTrue)) {
            return data_[pos_++] == format::lead::kTrue;
        }
        return by_reader([](format::TaggedReader& r) { return r.read_bool(); });
    }
    [[nodiscard]] std::uint16_t read_uint16() {
        if (const std::uint8_t* p = fixed(format::lead::kUInt16, 2)) {
            return static_cast<std::uint16_t>(format::little_endian({p, 2}));
        }
        return by_reader([](format::TaggedReader& r) { return r.read_uint16(); });
    }
    [[nodiscard]] std::int32_t read_int32() {
        if (const std::uint8_t* p = fixed(format::lead::kInt32, 4)) {
            return static_cast<std::int32_t>(
                static_cast<std::uint32_t>(format::little_endian({p, 4})));
        }
        return by_reader([](format::TaggedReader& r) { return r.read_int32(); });
    }
    // float32 widened exactly.
    [[nodiscard]] double read_single() {
        if (const std::uint8_t* p = fixed(format::lead::kSingle, 4)) {
            return format::widen_float({p, 4});
        }
        return by_reader([](format::TaggedReader& r) { return r.read_single(); });
    }
    [[nodiscard]] double read_double() {
        if (const std::uint8_t* p = fixed(format::lead::kDouble, 8)) {
            double v = 0;
            std::memcpy(&v, p, sizeof v);
            return v;
        }
        return by_reader([](format::TaggedReader& r) { return r.read_double(); });
    }
    // Two doubles, the first read being the first bound.
    [[nodiscard]] RangeValue read_range() {
        const double first = read_double();
        return RangeValue::from_bounds(first, read_double());
    }
    void skip_object() {
        by_reader([](format::TaggedReader& r) {
            r.skip_object();
            return 0;
        });
    }

  private:
    // Starts at the reader's position when it lies inside an open block.
    void take() {
        fast_ = false;
        if (!reader_.in_block()) {
            return;
        }
        data_ = reader_.buffer();
        const std::int64_t at = reader_.local_position();
        if (at < 0 || static_cast<std::uint64_t>(at) > data_.size()) {
            return;
        }
        pos_ = taken_ = static_cast<std::size_t>(at);
        fast_ = true;
    }
    // The `width` bytes after the lead byte `lead` at the cursor, passed over; null when the
    // lead byte differs or the bytes are not all there.
    const std::uint8_t* fixed(std::uint8_t lead, std::size_t width) {
        if (!fast_ || data_.size() - pos_ <= width || data_[pos_] != lead) {
            return nullptr;
        }
        const std::uint8_t* p = data_.data() + pos_ + 1;
        pos_ += width + 1;
        return p;
    }

    format::TaggedReader& reader_;
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    std::size_t taken_ = 0;  // the reader's position, in the block
    bool fast_ = false;
};

}  // namespace vesk::records
