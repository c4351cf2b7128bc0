/*
 * Decodes self-describing values from a byte stream: a lead byte gives a value's kind and
 * sometimes part of the value or its length. The readers share one cursor and buffer, so a call
 * starts where the previous one stopped, and values must be read in stored order. Most readers
 * peek at the lead, refuse a wrong one with FormatError before moving, then take the payload and
 * decode it. Skipping dispatches on the same lead bytes and mostly runs the same readers, dropping
 * their results. Float arrays read by a given size are the exception, having no lead byte at all.
 */
#include "format/tagged_values.hpp"

#include <cstring>

#include "errors.hpp"
#include "format/datetime.hpp"
#include "format/text_check.hpp"
#include "io/saturating.hpp"

namespace vesk::format {

namespace {

// int.from_bytes(d, "little", signed=True): the sign bit is that of the last byte present,
// so a value cut short by the end of the data is decoded from the bytes that exist.
std::int64_t little_endian_signed(std::span<const std::uint8_t> d) {
    const std::uint64_t v = little_endian(d);
    // An empty span has no sign bit, and shifting by bits - 1 would be undefined for it. Eight
    // bytes already fill the result, so the plain cast gives the sign.
    if (d.empty() || d.size() >= 8) {
        return static_cast<std::int64_t>(v);
    }
    const unsigned bits = static_cast<unsigned>(d.size()) * 8U;
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    // Flipping the sign bit and subtracting it again extends the sign. The single byte 0xFE gives
    // 0xFE ^ 0x80 = 126, then 126 - 128 = -2, while 0x05 gives 133 - 128 = 5.
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

// The placeholder is never filled in, on purpose: this exact text, braces included, is the
// message callers know and match.
constexpr const char* kStringError = "String could not be read [Position: {AbsolutePosition}]";

}  // namespace

// ---- scalar values and marker symbols

std::int64_t TaggedReader::read_twelve_bit() {
    const std::span<const std::uint8_t> two = get_bytes(2);
    // The converter indexes both bytes; a missing second byte is the interpreter's IndexError.
    if (two.size() < 2) {
        throw IndexError(IndexKind::kByte);
    }
    // The upper half of the first byte is the tag and is masked off; the rest is big-endian,
    // unlike the wider integers. 0x80 0x0D gives 13 and 0x91 0x23 gives 0x123 = 291. Callers check
    // the tag first, since it is lost here.
    return (static_cast<std::int64_t>(two[0] & 0x0F) << 8) | two[1];
}

VeskSymbol TaggedReader::read_vesk_symbol() {
    // Both bytes in the buffer, as nearly always: what the steps below do, at once.
    if (const std::span<const std::uint8_t> two = bytes_at_cursor(2); !two.empty()) {
        if ((two[0] & 0xF0) != 0x80) {
            throw FormatError("Vesk symbol could not be read");
        }
        // The cursor moves only after the tag has matched, but before the value is looked up. A
        // wrong tag therefore leaves the cursor in place, while a twelve-bit value that is no
        // member throws EnumValueError with both bytes consumed. The slower path below behaves the
        // same way.
        advance(2);
        return to_vesk_symbol((static_cast<std::int64_t>(two[0] & 0x0F) << 8) | two[1]);
    }
    ensure_buffer(2);
    if ((peek_lead_byte() & 0xF0) != 0x80) {
        throw FormatError("Vesk symbol could not be read");
    }
    return to_vesk_symbol(read_twelve_bit());
}

// The symbol is consumed whether or not it matches. An empty `expected` compares unequal to every
// symbol, so it ends in the error too.
void TaggedReader::confirm_vesk_symbol(std::optional<VeskSymbol> expected) {
    if (read_vesk_symbol() != expected) {
        throw FormatError("Vesk symbol error");
    }
}

// Looks without consuming. Leads 0x38 to 0x3F also have their top two bits clear but are left to
// read_bool, so the largest value admitted here is 0x37 = 55.
bool TaggedReader::is_tiny_uint() const {
    const std::uint8_t b = peek_lead_byte();
    return (b & 0xC0) == 0 && (b & 0xF8) != 0x38;
}

bool TaggedReader::read_bool() {
    ensure_buffer(1);
    const std::uint8_t b = peek_lead_byte();
    if ((b & 0xF8) != 0x38) {
        throw FormatError("Boolean could not be read");
    }
    // The low three bits are judged after this step: 0x3F is true and 0x3E is false, while 0x38 to
    // 0x3D throw with the byte already consumed.
    advance(1);
    switch (b & 7) {
        case 7:
            return true;
        case 6:
            return false;
        default:
            throw FormatError("Boolean could not be read");
    }
}

// Only the top two bits are tested, so the range is 0 to 63 and a boolean's lead is accepted as a
// number: 0x3F reads as 63. Where either kind may follow, is_tiny_uint has to be asked first.
std::int64_t TaggedReader::read_tiny_uint() {
    if (const std::span<const std::uint8_t> one = bytes_at_cursor(1); !one.empty()) {
        if ((one[0] & 0xC0) != 0) {
            throw FormatError("TinyUInt could not be read");
        }
        advance(1);
        return one[0] & 0x3F;
    }
    ensure_buffer(1);
    const std::uint8_t b = peek_lead_byte();
    if ((b & 0xC0) != 0) {
        throw FormatError("TinyUInt could not be read");
    }
    advance(1);
    return b & 0x3F;
}

std::int64_t TaggedReader::read_mini_uint() {
    ensure_buffer(2);
    // Only bits 7 and 4 are tested, so 0xB0-0xBF, 0xD0-0xDF and 0xF0-0xFF read as mini uints
    // too; files rely on nothing else.
    if ((peek_lead_byte() & 0x90) != 0x90) {
        throw FormatError("MiniUInt could not be read");
    }
    return read_twelve_bit();
}

// Common path of the fixed-width values: checks the lead byte and returns the `width` bytes after
// it. Near the end of the data the span can be shorter than `width`. The integer readers decode
// whatever bytes are present, while the float readers test the size and throw. Callers decode the
// span at once, before any further read.
std::span<const std::uint8_t> TaggedReader::read_fixed(std::uint8_t lead, std::int64_t width,
                                                       const char* message) {
    // The lead and the value in the buffer, as nearly always: what the steps below do, at once.
    if (const std::span<const std::uint8_t> tagged = bytes_at_cursor(1 + width); !tagged.empty()) {
        if (tagged[0] != lead) {
            throw FormatError(message);
        }
        advance(1 + width);
        return tagged.subspan(1);
    }
    ensure_buffer(1 + width);
    if (peek_lead_byte() != lead) {
        throw FormatError(message);
    }
    advance(1);
    return get_bytes(width);
}

std::int16_t TaggedReader::read_int16() {
    return static_cast<std::int16_t>(
        little_endian_signed(read_fixed(lead::kInt16, 2, "Int16 could not be read")));
}

std::uint16_t TaggedReader::read_uint16() {
    return static_cast<std::uint16_t>(
        little_endian(read_fixed(lead::kUInt16, 2, "UInt16 could not be read")));
}

std::int32_t TaggedReader::read_int32() {
    return static_cast<std::int32_t>(
        little_endian_signed(read_fixed(lead::kInt32, 4, "Int32 could not be read")));
}

std::uint32_t TaggedReader::read_uint32() {
    return static_cast<std::uint32_t>(
        little_endian(read_fixed(lead::kUInt32, 4, "UInt32 could not be read")));
}

std::uint32_t TaggedReader::read_uint16_or_32() {
    // Three bytes cover the lead and the shorter payload. The longer one needs four bytes after
    // its lead, hence the second ensure_buffer in that branch.
    ensure_buffer(3);
    const std::uint8_t b = peek_lead_byte();
    if (b == lead::kUInt16) {
        advance(1);
        return static_cast<std::uint32_t>(little_endian(get_bytes(2)));
    }
    if (b == lead::kUInt32) {
        advance(1);
        ensure_buffer(4);
        return static_cast<std::uint32_t>(little_endian(get_bytes(4)));
    }
    throw FormatError("UInt16/UInt32 could not be read");
}

std::int64_t TaggedReader::read_int64() {
    return little_endian_signed(read_fixed(lead::kInt64, 8, "Int64 could not be read"));
}

std::uint64_t TaggedReader::read_uint64() {
    return little_endian(read_fixed(lead::kUInt64, 8, "UInt64 could not be read"));
}

double TaggedReader::read_single() {
    const std::span<const std::uint8_t> d =
        read_fixed(lead::kSingle, 4, "Single could not be read");
    // A float cannot be rebuilt from part of its bytes, so a payload cut short is an error here,
    // where read_int32 would decode the remainder.
    if (d.size() != 4) {
        throw UnpackSizeError(4);
    }
    return widen_float(d);
}

double TaggedReader::read_double() {
    const std::span<const std::uint8_t> d =
        read_fixed(lead::kDouble, 8, "Double could not be read");
    if (d.size() != 8) {
        throw UnpackSizeError(8);
    }
    double v = 0;
    // Copying avoids any alignment demand on the buffer, and the size check above keeps the copy
    // from reading past the span.
    std::memcpy(&v, d.data(), sizeof v);
    return v;
}

// ---- strings

std::string TaggedReader::read_string() {
    ensure_buffer(6);
    const std::uint8_t b = peek_lead_byte();
    std::int64_t length = 0;
    // Four header forms give the length: six bits in the lead itself, eleven bits across two
    // bytes, or a separate little-endian count of two or four bytes. 0x45 announces 5 bytes of
    // text, and 0xA9 0x05 announces (1 << 8) | 5 = 261.
    if ((b & 0xC0) == 0x40) {
        length = b & 0x3F;
        advance(1);
    } else if ((b & 0xF0) == 0xA0) {
        const std::span<const std::uint8_t> header = get_bytes(2);
        if (header.size() < 2) {
            throw IndexError(IndexKind::kByte);
        }
        length = (static_cast<std::int64_t>(header[0] & 0x07) << 8) | header[1];
    } else if ((b & 0xF0) == 0xB0) {  // NOLINT(bugprone-branch-clone): one case per lead kind
        throw FormatError(kStringError);
    } else if ((b & 0xCA) == 0xC8) {
        advance(1);
        length = static_cast<std::int64_t>(little_endian(get_bytes(2)));
    } else if ((b & 0xCA) == 0xCA) {
        advance(1);
        length = static_cast<std::int64_t>(little_endian(get_bytes(4)));
    } else {
        throw FormatError(kStringError);
    }
    bool utf8 = false;
    // The encoding is chosen by the same lead. Short texts must be tested first because their low
    // bits are length: 0x41 would otherwise pass for UTF-8. In the eleven-bit form bit 3 marks
    // UTF-8, so 0xA9 does; in the longer forms bit 0 does, so 0xC8 is ASCII and 0xC9 is UTF-8.
    if ((b & 0xC0) == 0x40) {  // NOLINT(bugprone-branch-clone): one case per lead kind
        utf8 = false;
    } else if ((b & 0xF0) == 0xA0) {
        utf8 = (b & 0x08) != 0;
    } else if ((b & 0x05) == 0) {
        utf8 = false;
    } else if ((b & 0x05) == 1) {
        utf8 = true;
    } else {
        throw FormatError(kStringError);  // 0xCC-0xCF and their aliases, after the header
    }
    const std::span<const std::uint8_t> text = get_bytes(length);
    // The bytes are checked against the announced encoding before they are copied out; the
    // returned string keeps them unconverted.
    check_text(text, utf8 ? TextEncoding::kUtf8 : TextEncoding::kAscii);
    return std::string(text.begin(), text.end());
}

// ---- segmented arrays

template <typename T, std::int64_t Width, typename Decode>
std::vector<T> TaggedReader::read_segmented(std::uint8_t lead, Decode decode) {
    ensure_buffer(1);
    if (peek_lead_byte() != lead) {
        throw FormatError("Collection could not be read");
    }
    advance(1);
    // The segment count is a tiny uint, so an array has at most 63 segments, and their values are
    // joined in order into one vector. Zero segments give an empty vector.
    const std::int64_t segments = read_tiny_uint();
    std::vector<T> out;
    for (std::int64_t s = 0; s < segments; ++s) {
        const std::int64_t byte_count = read_int32();
        // Floor division: a negative count gives no value.
        std::int64_t count = byte_count / Width;
        // C++ division truncates toward zero, so -3 / 4 is 0 with remainder -3, and the decrement
        // makes it -1. For 12 bytes of int32 the count is 3 and nothing is adjusted.
        if (byte_count % Width != 0 && byte_count < 0) {
            --count;
        }
        if (count <= 0) {
            continue;
        }
        const std::int64_t bytes = count * Width;
        const std::span<const std::uint8_t> segment = bytes_at_cursor(bytes);
        if (!segment.empty()) {
            // The whole segment is in the buffer: value-by-value reads would reload nothing.
            const std::uint8_t* p = segment.data();
            // Memory is reserved only here, where the buffer is known to hold the whole segment.
            // The loop below lets the vector grow as values arrive, so a damaged count cannot ask
            // for a huge allocation up front.
            out.reserve(out.size() + static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i) {
                out.push_back(decode(std::span<const std::uint8_t>(p + i * Width, Width)));
            }
            advance(bytes);
            continue;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            // The segment is not wholly in the buffer, so each value is fetched on its own.
            const std::span<const std::uint8_t> value = get_bytes(Width);
            // A damaged count can claim far more values than the data holds. Past the end of
            // the data every further value would be empty, so stop instead of producing an
            // unbounded run of them.
            if (value.empty() &&
                local_position() - Width >= static_cast<std::int64_t>(buffer().size())) {
                throw FormatError("Collection could not be read");
            }
            // A last value with only some of its bytes still reaches `decode`: the integer arrays
            // take it from the bytes present, and the single array throws UnpackSizeError.
            out.push_back(decode(value));
        }
    }
    return out;
}

std::vector<std::int32_t> TaggedReader::read_int32_array() {
    return read_segmented<std::int32_t, 4>(0xE2, [](std::span<const std::uint8_t> d) {
        return static_cast<std::int32_t>(little_endian_signed(d));
    });
}

std::vector<std::int64_t> TaggedReader::read_int64_array() {
    return read_segmented<std::int64_t, 8>(
        0xE4, [](std::span<const std::uint8_t> d) { return little_endian_signed(d); });
}

std::vector<double> TaggedReader::read_single_array() {
    return read_segmented<double, 4>(0xE6, [](std::span<const std::uint8_t> d) {
        if (d.size() != 4) {
            throw UnpackSizeError(4);
        }
        return widen_float(d);
    });
}

std::uint64_t TaggedReader::read_datetime_ticks() {
    ensure_buffer(9);
    if (peek_lead_byte() != 0xD3) {
        throw FormatError("DateTime could not be read");
    }
    advance(1);
    // The raw 64 bits are returned, flag bits included; separating them from the tick count is
    // left to datetime_from_ticks.
    return little_endian(get_bytes(8));
}

// ---- skipping

void TaggedReader::skip_object() {
    // Passing over a value can fail as reading it does: longer strings are still checked against
    // their encoding, and a date-time is converted, so a year out of range throws here too. Only
    // the short texts skip that check.
    const std::uint8_t b = peek_lead_byte();
    constexpr const char* kUnknown = "UnpackData: Unknown data type";
    if ((b & 0xE0) != 0xE0) {
        if ((b & 0x80) == 0) {
            // Leads 0x00 to 0x3F are complete in one byte, tiny uint or boolean alike. 0x40 to
            // 0x7F carry a text length, so 0x43 passes over four bytes in all.
            advance(1);
            if ((b & 0xC0) != 0) {
                (void)get_bytes(b & 0x3F);  // the short text is passed over, not decoded
            }
        } else if ((b & 0xC0) == 0x80) {
            if ((b & 0xE0) == 0x80) {
                if ((b & 0xF0) == 0x80) {
                    (void)read_vesk_symbol();
                } else {
                    (void)read_mini_uint();
                }
            } else if ((b & 0xF0) == 0xA0) {
                (void)read_string();
            } else {
                throw FormatError(kUnknown);
            }
        } else if ((b & 0xF0) == 0xC0) {
            switch (b) {
                case lead::kInt16:
                    (void)read_int16();
                    break;
                case lead::kUInt16:
                    (void)read_uint16();
                    break;
                case lead::kInt32:
                    (void)read_int32();
                    break;
                case lead::kUInt32:
                    (void)read_uint32();
                    break;
                case lead::kInt64:
                    (void)read_int64();
                    break;
                case lead::kUInt64:
                    (void)read_uint64();
                    break;
                case lead::kSingle:
                    (void)read_single();
                    break;
                case lead::kDouble:
                    (void)read_double();
                    break;
                // The long string forms share this lead range with the numbers. A lead that no
                // case names and that has bit 3 clear fails inside read_string, with the string
                // message rather than kUnknown.
                default:
                    (void)read_string();
                    break;
            }
        } else if (b == 0xD3) {
            (void)datetime_from_ticks(read_datetime_ticks());
        } else {
            throw FormatError(kUnknown);
        }
    } else if (b <= 0xE7) {
        // Leads 0xE0 to 0xE7 are passed over by their segment lengths alone, so the element type
        // does not matter.
        skip_collection();
    } else {
        throw FormatError(kUnknown);
    }
}

void TaggedReader::skip_collection() {
    // The lead was already examined by skip_object and is stepped over without another check.
    advance(1);
    const std::int64_t segments = read_tiny_uint();
    for (std::int64_t s = 0; s < segments; ++s) {
        const std::int32_t length = read_int32();
        // A zero or negative length has no bytes to pass over, as in read_segmented, where it
        // yields no values.
        if (length > 0) {
            (void)get_bytes(length);
        }
    }
}

// ---- compressed sub-buffers and untagged floats

void TaggedReader::set_decompressed_buffer() {
    // The frame size is itself a tagged int32, so its lead and payload must be consumed before the
    // frame's bytes are taken.
    const std::int32_t frame_size = read_int32();
    open_block(get_bytes(frame_size));
}

std::vector<double> TaggedReader::read_float_array(std::int64_t size) {
    // The count comes from the caller, not from the data, so the product goes through mul_sat;
    // overflow in a plain signed multiplication would be undefined.
    const std::int64_t bytes = io::mul_sat(4, size);
    const std::span<const std::uint8_t> data = get_bytes(bytes);
    std::vector<double> out;
    if (size <= 0) {
        return out;  // the format "<" with no item unpacks nothing from nothing
    }
    // The array is all or nothing: a size of 3 needs exactly 12 bytes, and 11 throw before any
    // value is decoded.
    if (static_cast<std::int64_t>(data.size()) != bytes) {
        throw UnpackSizeError(bytes);
    }
    out.resize(static_cast<std::size_t>(size));
    for (std::int64_t i = 0; i < size; ++i) {
        out[static_cast<std::size_t>(i)] =
            widen_float(data.subspan(static_cast<std::size_t>(i) * 4, 4));
    }
    return out;
}

}  // namespace vesk::format
