#include "format/text_check.hpp"

#include <string>

namespace vesk::format {

namespace {

// On failure the translator decodes the bytes again with the interpreter's codec, so start,
// end and fault here are only a fallback.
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
        // The range of the second byte: narrower after the leads whose sequences would
        // otherwise be overlong (0xE0, 0xF0), a surrogate (0xED) or above U+10FFFF (0xF4).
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

void check_text(std::span<const std::uint8_t> text, TextEncoding encoding) {
    if (encoding == TextEncoding::kUtf8) {
        check_utf8(text);
    } else {
        check_ascii(text);
    }
}

}  // namespace vesk::format
