#include "format/scaling.hpp"

#include <cstdlib>
#include <string>

namespace vesk::format {

double scale_down_slow(Int128 x, std::int64_t p) {
    // glibc's strtod rounds a decimal string correctly, whatever its length or exponent, so
    // "<digits>e-<p>" gives exactly the rounded quotient x / 10^p.
    if (x == 0) {
        return 0.0;
    }
    const bool negative = x < 0;
    // The magnitude as unsigned: -x would overflow for the most negative value.
    unsigned __int128 magnitude =
        negative ? static_cast<unsigned __int128>(0) - static_cast<unsigned __int128>(x)
                 : static_cast<unsigned __int128>(x);
    char digits[48];
    int length = 0;
    while (magnitude != 0) {
        digits[length++] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
        magnitude /= 10;
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(length) + 24);
    if (negative) {
        text.push_back('-');
    }
    while (length > 0) {
        text.push_back(digits[--length]);
    }
    text += "e-";
    text += std::to_string(p);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace vesk::format
