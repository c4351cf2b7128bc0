// Conversion of the 64-bit tick count of a stored date-time into calendar fields.
//
// Bits 0 to 61 count 100-nanosecond intervals since 0001-01-01 00:00:00; bit 62 asks for the
// host's local time zone to be attached to the result (its clock fields are not converted);
// bit 63 has no meaning.
#pragma once

#include <cstdint>

namespace vesk::format {

inline constexpr std::uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFULL;
inline constexpr std::int64_t kEpochTicks = 621355968000000000LL;
inline constexpr std::uint64_t kUtcMask = 0x4000000000000000ULL;
inline constexpr std::int64_t kTicksPerMsec = 10000;

struct DateTimeFields {
    std::int64_t year;
    int month;
    int day;
    int hour;
    int minute;
    int second;
    int microsecond;
    bool local_zone;  // bit 62 was set
};

// The UTC clock fields of the ticks. The whole seconds come from the milliseconds since 1970
// computed as a correctly rounded double quotient truncated toward zero (so a tick count in
// the last few ticks of a second may round into the next second), floor-divided by 1000; the
// microseconds come from the exact ticks. Throws YearRangeError for a year the calendar type
// cannot hold (1 to 9999), as the interpreter's datetime does.
[[nodiscard]] DateTimeFields datetime_from_ticks(std::uint64_t ticks);

// Milliseconds since 1970 as the first step above computes them (exposed for tests).
[[nodiscard]] std::int64_t milliseconds_from_epoch(std::uint64_t masked_ticks);

}  // namespace vesk::format
