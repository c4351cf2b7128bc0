#include "format/datetime.hpp"

#include <cmath>
#include <cstring>
#include <string>

#include "errors.hpp"

namespace vesk::format {

namespace {

// trunc(round_to_double(n / d)) for n >= 0, d > 0, where n / d is the exact rational.
std::int64_t truncated_rounded_quotient(std::uint64_t n, std::uint64_t d) {
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    if (n <= kExactLimit) {
        // Both operands are exact doubles and IEEE division rounds correctly.
        return static_cast<std::int64_t>(
            std::trunc(static_cast<double>(n) / static_cast<double>(d)));
    }
    // q <= n/d < q + 1. The rounded quotient truncates to q unless it rounds up to q + 1,
    // which happens when n/d lies above the midpoint between q + 1 and the double just below
    // it (ties to even). q + 1 is below 2^53 and at least 2^39 here, so that midpoint is a
    // multiple of 2^-15 and the comparison is exact in 128-bit integers.
    const std::uint64_t q = n / d;
    const double upper = static_cast<double>(q + 1);
    const double lower = std::nextafter(upper, 0.0);
    const auto upper_scaled = static_cast<unsigned __int128>(std::ldexp(upper, 15));
    const auto lower_scaled = static_cast<unsigned __int128>(std::ldexp(lower, 15));
    const unsigned __int128 lhs = (static_cast<unsigned __int128>(n) << 16);  // 2 * n * 2^15
    const unsigned __int128 rhs = (upper_scaled + lower_scaled) * d;
    if (lhs > rhs) {
        return static_cast<std::int64_t>(q + 1);
    }
    if (lhs == rhs) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &upper, sizeof bits);
        return static_cast<std::int64_t>((bits & 1U) == 0 ? q + 1 : q);
    }
    return static_cast<std::int64_t>(q);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

// Proleptic Gregorian date of a day count since 1970-01-01.
void civil_from_days(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

}  // namespace

std::int64_t milliseconds_from_epoch(std::uint64_t masked_ticks) {
    const std::int64_t diff = static_cast<std::int64_t>(masked_ticks) - kEpochTicks;
    const auto d = static_cast<std::uint64_t>(kTicksPerMsec);
    if (diff >= 0) {
        return truncated_rounded_quotient(static_cast<std::uint64_t>(diff), d);
    }
    // Rounding to nearest is symmetric, and so is truncation.
    return -truncated_rounded_quotient(static_cast<std::uint64_t>(-diff), d);
}

DateTimeFields datetime_from_ticks(std::uint64_t ticks) {
    const std::uint64_t masked = ticks & kTicksMask;
    const std::int64_t seconds = floor_div(milliseconds_from_epoch(masked), 1000);
    const std::int64_t days = floor_div(seconds, 86400);
    const std::int64_t in_day = seconds - days * 86400;
    DateTimeFields f{};
    civil_from_days(days, f.year, f.month, f.day);
    if (f.year < 1 || f.year > 9999) {
        throw YearRangeError(f.year);
    }
    f.hour = static_cast<int>(in_day / 3600);
    f.minute = static_cast<int>(in_day % 3600 / 60);
    f.second = static_cast<int>(in_day % 60);
    f.microsecond = static_cast<int>(masked % 10000000 / 10);
    f.local_zone = (ticks & kUtcMask) != 0;
    return f;
}

}  // namespace vesk::format
