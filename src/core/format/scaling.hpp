// Exact decimal scaling: the integer x divided by 10^p, the exact quotient rounded once to the
// nearest double (ties to even), as Python's true division of two ints gives it.
#pragma once

#include <cstdint>

#include "format/int128.hpp"

namespace vesk::format {

// For any p >= 0 (the decoders pass 0 to 65535). Large p gives 0.0 or a subnormal, never an
// error; the sign of a zero quotient is that of x (x = 0 gives +0.0). Correctly rounded for
// every x; DecimalScale below takes the fast path where it is exact.
[[nodiscard]] double scale_down_slow(Int128 x, std::int64_t p);

inline constexpr double kPowersOfTen[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr std::int64_t kExactDoubleLimit = std::int64_t{1} << 53;

[[nodiscard]] inline bool scales_fast(std::int64_t p) {
    return p >= 0 && p <= 22;
}

// A divisor prepared once per array: the decoders scale thousands of values by one power. One
// double division is correctly rounded when both the integer and 10^p are exactly representable
// doubles: |x| <= 2^53 and p <= 22; scale_down_slow rounds every other quotient.
class DecimalScale {
  public:
    explicit DecimalScale(std::int64_t power)
        : power_(power), fast_(scales_fast(power)), divisor_(fast_ ? kPowersOfTen[power] : 0.0) {}

    [[nodiscard]] double operator()(std::int64_t x) const {
        if (fast_ && x >= -kExactDoubleLimit && x <= kExactDoubleLimit) {
            return static_cast<double>(x) / divisor_;
        }
        return scale_down_slow(x, power_);
    }
    [[nodiscard]] double wide(Int128 x) const {
        if (fast_ && x >= -kExactDoubleLimit && x <= kExactDoubleLimit) {
            return static_cast<double>(static_cast<std::int64_t>(x)) / divisor_;
        }
        return scale_down_slow(x, power_);
    }

    [[nodiscard]] bool fast() const { return fast_; }
    [[nodiscard]] double divisor() const { return divisor_; }

  private:
    std::int64_t power_;
    bool fast_;
    double divisor_;
};

}  // namespace vesk::format
