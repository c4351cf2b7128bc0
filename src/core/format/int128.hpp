// 128-bit integers: the running sums of int64 steps can leave 64 bits, and the bindings hand
// such values to Python as ints.
#pragma once

#include <string>

namespace vesk::format {

using Int128 = __int128;

// The decimal text of `value`, with a leading '-' when it is negative.
[[nodiscard]] inline std::string decimal_text(Int128 value) {
    // The magnitude as unsigned: -value would overflow for the most negative value.
    unsigned __int128 magnitude =
        value < 0 ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(value)
                  : static_cast<unsigned __int128>(value);
    char digits[40];  // 2^128 has 39 digits
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    std::string text;
    text.reserve(static_cast<std::size_t>(end - p) + 1);
    if (value < 0) {
        text.push_back('-');
    }
    text.append(p, end);
    return text;
}

}  // namespace vesk::format
