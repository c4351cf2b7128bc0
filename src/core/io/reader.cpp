#include "io/reader.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "errors.hpp"
#include "format/datetime.hpp"
#include "io/saturating.hpp"

namespace vesk::io {

namespace {

// Python's index normalisation for a slice bound.
std::int64_t slice_bound(std::int64_t i, std::int64_t len) {
    if (i < 0) {
        i = add_sat(i, len);
        return i < 0 ? 0 : i;
    }
    return i > len ? len : i;
}

std::uint64_t little_endian(std::span<const std::uint8_t> d) {
    std::uint64_t v = 0;
    for (std::size_t i = d.size(); i-- > 0;) {
        v = (v << 8) | d[i];
    }
    return v;
}

// int.from_bytes(d, "little", signed=True): the sign bit is that of the last byte present,
// so a value cut short by the end of the data is decoded from the bytes that exist.
std::int64_t little_endian_signed(std::span<const std::uint8_t> d) {
    const std::uint64_t v = little_endian(d);
    if (d.empty() || d.size() >= 8) {
        return static_cast<std::int64_t>(v);
    }
    const unsigned bits = static_cast<unsigned>(d.size()) * 8U;
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

double widen_float(std::span<const std::uint8_t> d) {
    float f = 0;
    std::memcpy(&f, d.data(), sizeof f);
    return static_cast<double>(f);
}

// Strict checks with the interpreter's rules: ASCII is 0x00-0x7F; UTF-8 refuses overlong
// forms, surrogates and code points above U+10FFFF. On failure the translator decodes the
// bytes again with the interpreter's codec, so start, end and fault here are only a fallback.
void check_ascii(std::span<const std::uint8_t> text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x80) {
            throw TextDecodeError(TextEncoding::kAscii, std::string(text.begin(), text.end()), i,
                                  i + 1, TextFault::kNotAscii);
        }
    }
}

void check_utf8(std::span<const std::uint8_t> text) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    auto fail = [&](std::size_t end, TextFault fault) {
        throw TextDecodeError(TextEncoding::kUtf8, std::string(text.begin(), text.end()), i, end,
                              fault);
    };
    while (i < n) {
        const std::uint8_t b = text[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint8_t lo = 0x80;
        std::uint8_t hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            if (b == 0xE0) {
                lo = 0xA0;
            } else if (b == 0xED) {
                hi = 0x9F;
            }
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            if (b == 0xF0) {
                lo = 0x90;
            } else if (b == 0xF4) {
                hi = 0x8F;
            }
        } else {
            fail(i + 1, TextFault::kInvalidStartByte);
        }
        for (std::size_t k = 1; k < len; ++k) {
            if (i + k >= n) {
                fail(n, TextFault::kUnexpectedEnd);
            }
            const std::uint8_t c = text[i + k];
            const std::uint8_t klo = k == 1 ? lo : 0x80;
            const std::uint8_t khi = k == 1 ? hi : 0xBF;
            if (c < klo || c > khi) {
                fail(i + k, TextFault::kInvalidContinuationByte);
            }
        }
        i += len;
    }
}

}  // namespace

Reader::Reader(FileSource source) : source_(std::move(source)) {
    stream_length_ = source_.size();
    is_small_file_ = stream_length_ < kDefaultBufferSize;
    source_.read_at(0, is_small_file_ ? stream_length_ : kDefaultBufferSize, window_);
}

std::span<const std::uint8_t> Reader::buffer() const {
    return in_block_ ? std::span<const std::uint8_t>(block_)
                     : std::span<const std::uint8_t>(window_).subspan(window_begin_);
}

std::int64_t Reader::absolute_position() const {
    return add_sat(origin_, local_position_);
}

std::int64_t Reader::buffer_length() const {
    return static_cast<std::int64_t>(buffer().size());
}

void Reader::set_version(std::int64_t major, std::int64_t minor, std::int64_t revision) {
    major_ = major;
    minor_ = minor;
    revision_ = revision;
}

void Reader::load_window(std::int64_t position, std::int64_t size) {
    if (source_.closed()) {
        throw ClosedFileError();
    }
    if (position < 0) {
        throw OsError(EINVAL, source_.path());
    }
    // A negative size reads to the end of the file, as a file object's read does.
    const std::int64_t available = std::max<std::int64_t>(0, stream_length_ - position);
    const std::int64_t count = size < 0 ? available : std::min(size, available);
    // Bytes of the new window that the current one already holds are kept, not read again:
    // resuming after a compressed block usually lands inside the window it left.
    const auto window_length = static_cast<std::int64_t>(window_.size() - window_begin_);
    std::int64_t kept = 0;
    if (position >= origin_ && position < origin_ + window_length) {
        const std::int64_t offset = position - origin_;
        kept = std::min(window_length - offset, count);
        window_begin_ += static_cast<std::size_t>(offset);
        if (window_begin_ >= static_cast<std::size_t>(kDefaultBufferSize)) {
            std::memmove(window_.data(), window_.data() + window_begin_,
                         static_cast<std::size_t>(kept));
            window_begin_ = 0;
        }
    } else {
        window_begin_ = 0;
    }
    window_.resize(window_begin_ + static_cast<std::size_t>(kept));
    if (kept < count) {
        source_.append_at(position + kept, count - kept, window_);
    }
    origin_ = position;
}

void Reader::leave_block() {
    in_block_ = false;
}

void Reader::set_buffer(std::int64_t position, std::int64_t required_size,
                        bool force_update_buffer) {
    if (position < 0 || position >= stream_length_) {
        return;
    }
    // Repositioning always lands on file bytes: a block left open by a failed decode must
    // never serve a later, unrelated read.
    leave_block();
    if (is_small_file_) {
        if (force_update_buffer) {
            load_window(0, stream_length_);
        }
        local_position_ = position;
        return;
    }
    const std::int64_t window_length = buffer_length();
    if (!force_update_buffer && required_size == 0 && origin_ <= position &&
        position + kMinimumWindowRest < origin_ + window_length) {
        local_position_ = position - origin_;
        return;
    }
    load_window(position, required_size == 0 ? kDefaultBufferSize : required_size);
    local_position_ = 0;
}

void Reader::ensure_buffer(std::int64_t required_size) {
    // The whole-file buffer of a small file and an open decompressed block are never
    // reloaded: what is not in them is not in the data, and a read there comes out short.
    if (is_small_file_ || in_block_) {
        return;
    }
    const std::int64_t length = buffer_length();
    if (length < add_sat(local_position_, required_size)) {
        const std::int64_t size = length < required_size ? required_size : length;
        set_buffer(absolute_position(), size, true);
    }
}

std::span<const std::uint8_t> Reader::slice(std::int64_t start, std::int64_t size) const {
    const std::span<const std::uint8_t> data = buffer();
    const auto len = static_cast<std::int64_t>(data.size());
    const std::int64_t lo = slice_bound(start, len);
    const std::int64_t hi = slice_bound(add_sat(start, size), len);
    if (hi <= lo) {
        return {};
    }
    return data.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
}

std::span<const std::uint8_t> Reader::get_bytes(std::int64_t size) {
    ensure_buffer(size);
    const std::span<const std::uint8_t> result = slice(local_position_, size);
    local_position_ = add_sat(local_position_, size);
    return result;
}

void Reader::skip_bytes(std::int64_t size) {
    if (size == 0) {
        return;
    }
    ensure_buffer(size);
    local_position_ = add_sat(local_position_, size);
}

void Reader::set_decompressed_buffer() {
    const std::int32_t buffer_size = read_int32();
    const std::span<const std::uint8_t> frame = get_bytes(buffer_size);
    // The frame may lie in the current block (blocks do not nest in valid files), so the
    // content goes to the spare buffer and the two are swapped once it is complete.
    decompressor_.decompress(frame, spare_block_);
    std::swap(block_, spare_block_);
    after_decompressed_ = absolute_position();
    local_position_ = 0;
    in_block_ = true;
}

void Reader::reset_decompressed_buffer() {
    if (is_small_file_) {
        // The window is the whole file and stays in memory while a block is open; only the
        // closed-file check of a new read remains.
        if (source_.closed()) {
            throw ClosedFileError();
        }
        origin_ = 0;
        local_position_ = after_decompressed_;
    } else {
        load_window(after_decompressed_, kDefaultBufferSize);
        local_position_ = 0;
    }
    in_block_ = false;
}

// ---- tagged scalar values

std::uint8_t Reader::peek_lead_byte() const {
    const std::span<const std::uint8_t> data = buffer();
    const auto len = static_cast<std::int64_t>(data.size());
    std::int64_t i = local_position_;
    if (i < 0) {
        i = add_sat(i, len);
    }
    if (i < 0 || i >= len) {
        throw IndexError(IndexKind::kByte);
    }
    return data[static_cast<std::size_t>(i)];
}

std::int64_t Reader::read_twelve_bit() {
    const std::span<const std::uint8_t> two = get_bytes(2);
    // The converter indexes both bytes; a missing second byte is the interpreter's IndexError.
    if (two.size() < 2) {
        throw IndexError(IndexKind::kByte);
    }
    return (static_cast<std::int64_t>(two[0] & 0x0F) << 8) | two[1];
}

format::VeskSymbol Reader::read_vesk_symbol() {
    ensure_buffer(2);
    if ((peek_lead_byte() & 0xF0) != 0x80) {
        throw FormatError("Vesk symbol could not be read");
    }
    return format::to_vesk_symbol(read_twelve_bit());
}

void Reader::confirm_vesk_symbol(format::VeskSymbol symbol) {
    if (read_vesk_symbol() != symbol) {
        throw FormatError("Vesk symbol error");
    }
}

bool Reader::is_tiny_uint() const {
    const std::uint8_t b = peek_lead_byte();
    return (b & 0xC0) == 0 && (b & 0xF8) != 0x38;
}

bool Reader::read_bool() {
    ensure_buffer(1);
    const std::uint8_t b = peek_lead_byte();
    if ((b & 0xF8) != 0x38) {
        throw FormatError("Boolean could not be read");
    }
    local_position_ = add_sat(local_position_, 1);
    switch (b & 7) {
        case 7:
            return true;
        case 6:
            return false;
        default:
            throw FormatError("Boolean could not be read");
    }
}

std::int64_t Reader::read_tiny_uint() {
    ensure_buffer(1);
    const std::uint8_t b = peek_lead_byte();
    if ((b & 0xC0) != 0) {
        throw FormatError("TinyUInt could not be read");
    }
    local_position_ = add_sat(local_position_, 1);
    return b & 0x3F;
}

std::int64_t Reader::read_mini_uint() {
    ensure_buffer(2);
    // Only bits 7 and 4 are tested, so 0xB0-0xBF, 0xD0-0xDF and 0xF0-0xFF read as mini uints
    // too; files rely on nothing else.
    if ((peek_lead_byte() & 0x90) != 0x90) {
        throw FormatError("MiniUInt could not be read");
    }
    return read_twelve_bit();
}

std::span<const std::uint8_t> Reader::read_fixed(std::uint8_t lead, std::int64_t width,
                                                 const char* message) {
    ensure_buffer(1 + width);
    if (peek_lead_byte() != lead) {
        throw FormatError(message);
    }
    local_position_ = add_sat(local_position_, 1);
    return get_bytes(width);
}

std::int16_t Reader::read_int16() {
    return static_cast<std::int16_t>(
        little_endian_signed(read_fixed(0xC0, 2, "Int16 could not be read")));
}

std::uint16_t Reader::read_uint16() {
    return static_cast<std::uint16_t>(
        little_endian(read_fixed(0xC1, 2, "UInt16 could not be read")));
}

std::int32_t Reader::read_int32() {
    return static_cast<std::int32_t>(
        little_endian_signed(read_fixed(0xC2, 4, "Int32 could not be read")));
}

std::uint32_t Reader::read_uint32() {
    return static_cast<std::uint32_t>(
        little_endian(read_fixed(0xC3, 4, "UInt32 could not be read")));
}

std::uint32_t Reader::read_uint16_or_32() {
    ensure_buffer(3);
    const std::uint8_t b = peek_lead_byte();
    if (b == 0xC1) {
        local_position_ = add_sat(local_position_, 1);
        return static_cast<std::uint32_t>(little_endian(get_bytes(2)));
    }
    if (b == 0xC3) {
        local_position_ = add_sat(local_position_, 1);
        ensure_buffer(4);
        return static_cast<std::uint32_t>(little_endian(get_bytes(4)));
    }
    throw FormatError("UInt16/UInt32 could not be read");
}

std::int64_t Reader::read_int64() {
    return little_endian_signed(read_fixed(0xC4, 8, "Int64 could not be read"));
}

std::uint64_t Reader::read_uint64() {
    return little_endian(read_fixed(0xC5, 8, "UInt64 could not be read"));
}

double Reader::read_single() {
    const std::span<const std::uint8_t> d = read_fixed(0xC6, 4, "Single could not be read");
    if (d.size() != 4) {
        throw UnpackSizeError(4);
    }
    return widen_float(d);
}

double Reader::read_double() {
    const std::span<const std::uint8_t> d = read_fixed(0xC7, 8, "Double could not be read");
    if (d.size() != 8) {
        throw UnpackSizeError(8);
    }
    double v = 0;
    std::memcpy(&v, d.data(), sizeof v);
    return v;
}

// ---- strings

namespace {
constexpr const char* kStringError = "String could not be read [Position: {AbsolutePosition}]";
}

std::string Reader::read_string() {
    ensure_buffer(6);
    const std::uint8_t b = peek_lead_byte();
    std::int64_t length = 0;
    if ((b & 0xC0) == 0x40) {
        length = b & 0x3F;
        local_position_ = add_sat(local_position_, 1);
    } else if ((b & 0xF0) == 0xA0) {
        const std::span<const std::uint8_t> header = get_bytes(2);
        if (header.size() < 2) {
            throw IndexError(IndexKind::kByte);
        }
        length = (static_cast<std::int64_t>(header[0] & 0x07) << 8) | header[1];
    } else if ((b & 0xF0) == 0xB0) {
        throw FormatError(kStringError);
    } else if ((b & 0xCA) == 0xC8) {
        local_position_ = add_sat(local_position_, 1);
        length = static_cast<std::int64_t>(little_endian(get_bytes(2)));
    } else if ((b & 0xCA) == 0xCA) {
        local_position_ = add_sat(local_position_, 1);
        length = static_cast<std::int64_t>(little_endian(get_bytes(4)));
    } else {
        throw FormatError(kStringError);
    }
    bool utf8 = false;
    if ((b & 0xC0) == 0x40) {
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
    if (utf8) {
        check_utf8(text);
    } else {
        check_ascii(text);
    }
    return std::string(text.begin(), text.end());
}

// ---- segmented arrays

template <typename T, std::int64_t Width, typename Decode>
std::vector<T> Reader::read_segmented(std::uint8_t lead, Decode decode) {
    ensure_buffer(1);
    if (peek_lead_byte() != lead) {
        throw FormatError("Collection could not be read");
    }
    local_position_ = add_sat(local_position_, 1);
    const std::int64_t segments = read_tiny_uint();
    std::vector<T> out;
    for (std::int64_t s = 0; s < segments; ++s) {
        const std::int64_t byte_count = read_int32();
        // Floor division: a negative count gives no value.
        std::int64_t count = byte_count / Width;
        if (byte_count % Width != 0 && byte_count < 0) {
            --count;
        }
        if (count <= 0) {
            continue;
        }
        const std::int64_t length = buffer_length();
        const std::int64_t bytes = count * Width;
        if (local_position_ >= 0 && bytes <= length - local_position_) {
            // The whole segment is in the buffer: value-by-value reads would reload nothing.
            const std::uint8_t* p = buffer().data() + local_position_;
            out.reserve(out.size() + static_cast<std::size_t>(count));
            for (std::int64_t i = 0; i < count; ++i) {
                out.push_back(decode(std::span<const std::uint8_t>(p + i * Width, Width)));
            }
            local_position_ += bytes;
            continue;
        }
        for (std::int64_t i = 0; i < count; ++i) {
            const std::span<const std::uint8_t> value = get_bytes(Width);
            // A damaged count can claim far more values than the data holds. Past the end of
            // the data every further value would be empty, so stop instead of producing an
            // unbounded run of them.
            if (value.empty() && local_position_ - Width >= buffer_length()) {
                throw FormatError("Collection could not be read");
            }
            out.push_back(decode(value));
        }
    }
    return out;
}

std::vector<std::int32_t> Reader::read_int32_array() {
    return read_segmented<std::int32_t, 4>(0xE2, [](std::span<const std::uint8_t> d) {
        return static_cast<std::int32_t>(little_endian_signed(d));
    });
}

std::vector<std::int64_t> Reader::read_int64_array() {
    return read_segmented<std::int64_t, 8>(
        0xE4, [](std::span<const std::uint8_t> d) { return little_endian_signed(d); });
}

std::vector<double> Reader::read_single_array() {
    return read_segmented<double, 4>(0xE6, [](std::span<const std::uint8_t> d) {
        if (d.size() != 4) {
            throw UnpackSizeError(4);
        }
        return widen_float(d);
    });
}

std::uint64_t Reader::read_datetime_ticks() {
    ensure_buffer(9);
    if (peek_lead_byte() != 0xD3) {
        throw FormatError("DateTime could not be read");
    }
    local_position_ = add_sat(local_position_, 1);
    return little_endian(get_bytes(8));
}

// ---- skipping

void Reader::skip_object() {
    const std::uint8_t b = peek_lead_byte();
    constexpr const char* kUnknown = "UnpackData: Unknown data type";
    if ((b & 0xE0) != 0xE0) {
        if ((b & 0x80) == 0) {
            local_position_ = add_sat(local_position_, 1);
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
                case 0xC0:
                    (void)read_int16();
                    break;
                case 0xC1:
                    (void)read_uint16();
                    break;
                case 0xC2:
                    (void)read_int32();
                    break;
                case 0xC3:
                    (void)read_uint32();
                    break;
                case 0xC4:
                    (void)read_int64();
                    break;
                case 0xC5:
                    (void)read_uint64();
                    break;
                case 0xC6:
                    (void)read_single();
                    break;
                case 0xC7:
                    (void)read_double();
                    break;
                default:
                    (void)read_string();
                    break;
            }
        } else if (b == 0xD3) {
            (void)format::datetime_from_ticks(read_datetime_ticks());
        } else {
            throw FormatError(kUnknown);
        }
    } else if (b <= 0xE7) {
        skip_collection();
    } else {
        throw FormatError(kUnknown);
    }
}

void Reader::skip_collection() {
    local_position_ = add_sat(local_position_, 1);
    const std::int64_t segments = read_tiny_uint();
    for (std::int64_t s = 0; s < segments; ++s) {
        const std::int32_t length = read_int32();
        if (length > 0) {
            (void)get_bytes(length);
        }
    }
}

// ---- float32 array at the cursor

std::vector<double> Reader::read_float_array(std::int64_t size) {
    const std::int64_t bytes = mul_sat(4, size);
    const std::span<const std::uint8_t> data = get_bytes(bytes);
    std::vector<double> out;
    if (size <= 0) {
        return out;  // the format "<" with no item unpacks nothing from nothing
    }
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

}  // namespace vesk::io
