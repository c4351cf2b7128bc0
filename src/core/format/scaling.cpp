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
    const std::string text = decimal_text(x) + "e-" + std::to_string(p);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace vesk::format
