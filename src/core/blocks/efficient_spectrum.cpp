#include "blocks/efficient_spectrum.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "blocks/add_zero.hpp"
#include "blocks/block_reading.hpp"
#include "blocks/emit.hpp"
#include "blocks/packed_view.hpp"
#include "blocks/point_sink.hpp"
#include "blocks/window_sums.hpp"
#include "format/scaling.hpp"

namespace vesk::blocks {

namespace {

using format::DecimalScale;
using format::Int128;

constexpr const char* kSpectrumOption = "Spectrum compression option";

// Within this limit kMagic + x stays between 2^52 and 2^53, where neighbouring doubles are exactly
// 1 apart. Past it, adding to the bits would no longer match adding to the value.
constexpr std::int64_t kMagicLimit = std::int64_t{1} << 51;
constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
// The bit pattern of kMagic. Its last mantissa bit is worth 1, so adding 5 to these bits gives the
// double kMagic + 5.
constexpr std::uint64_t kMagicBits = 0x4338000000000000ULL;

// values[j] / 10^p for a chunk. When every value lies within 2^53 and the power within 22,
// each quotient is one division of exact doubles, done in a loop without branches.
void scale_chunk(const DecimalScale& scale, const std::int64_t* values, std::size_t k,
                 std::int64_t low, std::int64_t high, double* out) {
    if (scale.fast() && low >= -kMagicLimit && high <= kMagicLimit) {
        // |x| <= 2^51: x + 1.5 * 2^52 as integer bits is the double 1.5 * 2^52 + x exactly,
        // so one subtraction gives the exact double of x. Unlike an int64 conversion this
        // vectorises, and so does the division.
        const double divisor = scale.divisor();
        if (divisor == 1.0) {
            // Power 0: dividing by 1 changes no double, and a division is the dearest step.
            for (std::size_t j = 0; j < k; ++j) {
                const auto bits = static_cast<std::uint64_t>(values[j]) + kMagicBits;
                out[j] = std::bit_cast<double>(bits) - kMagic;
            }
            return;
        }
        for (std::size_t j = 0; j < k; ++j) {
            const auto bits = static_cast<std::uint64_t>(values[j]) + kMagicBits;
            out[j] = (std::bit_cast<double>(bits) - kMagic) / divisor;
        }
        return;
    }
    if (scale.fast() && low >= -format::kExactDoubleLimit && high <= format::kExactDoubleLimit) {
        const double divisor = scale.divisor();
        for (std::size_t j = 0; j < k; ++j) {
            out[j] = static_cast<double>(values[j]) / divisor;
        }
        return;
    }
    for (std::size_t j = 0; j < k; ++j) {
        out[j] = scale(values[j]);
    }
}

// ---- m/z sources: called once per point, in stored order (they keep running sums)

// A source fills its values of points [begin, begin + k) into `out`, called for consecutive
// chunks in order (sources with running sums keep them between calls).
struct SummedSteps32 {
    Planar32 steps;
    DecimalScale scale;
    // Carries over from chunk to chunk, so a skipped or repeated chunk would shift all later m/z
    // values. Steps 100, 2 and 2 with power 2 give 1.00, 1.02 and 1.04.
    std::int64_t sum = 0;
    void fill(std::size_t begin, std::size_t k, double* out) {
        std::int32_t raw[kChunkPoints];
        std::int64_t sums[kChunkPoints];
        steps.decode(begin, k, raw);
        // k int32 steps move the sum by less than k * 2^31 either way: bounds that need no
        // comparison per point (|sum| stays below 2^62, so they cannot overflow).
        const std::int64_t reach = static_cast<std::int64_t>(k) << 31;
        std::int64_t low = sum - reach;
        std::int64_t high = sum + reach;
        for (std::size_t j = 0; j < k; ++j) {
            sum += raw[j];
            sums[j] = sum;
        }
        // The cheap bounds assume the largest possible steps, so they can fail although the sums
        // are small enough. Measuring the real range then still gives such a chunk the fast path.
        if (low < -kMagicLimit || high > kMagicLimit) {
            // Starting from 0 merely widens the range to include 0, which does not matter as the
            // limits lie on both sides of it.
            low = 0;
            high = 0;
            for (std::size_t j = 0; j < k; ++j) {
                low = std::min(low, sums[j]);
                high = std::max(high, sums[j]);
            }
        }
        scale_chunk(scale, sums, k, low, high, out);
    }
};

// Has no shortcut by bounds: each exact 128-bit sum is scaled on its own through wide.
struct SummedSteps64 {
    Planar64 steps;
    DecimalScale scale;
    Int128 sum = 0;  // int64 steps can carry the sum past 64 bits
    void fill(std::size_t begin, std::size_t k, double* out) {
        for (std::size_t j = 0; j < k; ++j) {
            sum += steps[begin + j];
            out[j] = scale.wide(sum);
        }
    }
};

// Sources computed point by point (the m/z formulas) wrap a per-point function.
template <typename PerPoint>
struct EachPoint {
    // May change its own state on a call, so it has to be called once per point in rising order;
    // fill does that within a chunk and emit across chunks.
    PerPoint value;
    void fill(std::size_t begin, std::size_t k, double* out) {
        for (std::size_t j = 0; j < k; ++j) {
            out[j] = value(begin + j);
        }
    }
};

// The steps decoded a chunk at a time, plane by plane, then summed and put through the formula.
struct QuadraticIndex {
    Planar32 steps;
    double a, b, c;
    std::int64_t index = 0;
    void fill(std::size_t begin, std::size_t k, double* out) {
        std::int32_t raw[kChunkPoints];
        steps.decode(begin, k, raw);
        for (std::size_t j = 0; j < k; ++j) {
            index += raw[j];
            out[j] = quadratic_mass(static_cast<double>(index), a, b, c);
        }
    }
};

// Sums the steps to a flight-time bin and converts that. With ca = 0.5, t0 = 10 and resolution =
// 0.1, bin 1000 becomes time 100, then 90 after t0, then 45, and squared 2025.
struct SciexBins {
    Planar32 steps;
    double ca, t0, resolution;
    std::int64_t bin = 0;
    double operator()(std::size_t i) {
        bin += steps[i];
        return sciex_mass(static_cast<double>(bin), ca, t0, resolution);
    }
};

struct AgilentTimes {
    Planar32 steps;
    DecimalScale time_scale;
    const double* c;  // the ten coefficients
    std::int64_t min_diff;
    Int128 total_val;  // t0 + min_diff * s_i over 2^31 points can pass 64 bits
    double operator()(std::size_t i) {
        if (i > 0) {
            // Both factors are int32 values, so their product fits in 64 bits.
            total_val += static_cast<Int128>(min_diff * static_cast<std::int64_t>(steps[i]));
        }
        const double time = time_scale.wide(total_val);
        double val1 = c[0] * (time - c[1]);
        val1 = val1 * val1;
        double t = time;
        if (t < c[8]) {
            t = c[8];
        }
        if (c[9] < t) {
            t = c[9];
        }
        double val = 0.0;
        for (int j = 7; j >= 2; --j) {
            val = val * t + c[j];
            val = val * t;
        }
        return val1 - val;
    }
};

// ---- intensity arrays: int32 or int64, as stored or divided by 10^p

struct Intensities {
    bool wide = false;
    bool scaled = false;
    Planar32 narrow_values;
    Planar64 wide_values;
    DecimalScale scale{0};

    Intensities(format::TaggedReader& reader, std::int64_t n, bool is_wide, bool is_scaled,
                std::int64_t power, std::vector<std::uint8_t>& keep)
        : wide(is_wide), scaled(is_scaled), scale(power) {
        if (wide) {
            wide_values = Planar64(reader, n, keep);
        } else {
            narrow_values = Planar32(reader, n, keep);
        }
    }

    void fill(std::size_t begin, std::size_t k, double* out) const {
        if (!wide) {
            // Every int32 is an exact double, so one conversion and at most one division.
            std::int32_t raw[kChunkPoints];
            narrow_values.decode(begin, k, raw);
            // Power 0 divides by 1, which changes no double: taken as not scaled.
            if (!scaled || (scale.fast() && scale.divisor() == 1.0)) {
                for (std::size_t j = 0; j < k; ++j) {
                    out[j] = static_cast<double>(raw[j]);
                }
            } else if (scale.fast()) {
                const double divisor = scale.divisor();
                for (std::size_t j = 0; j < k; ++j) {
                    out[j] = static_cast<double>(raw[j]) / divisor;
                }
            } else {
                for (std::size_t j = 0; j < k; ++j) {
                    out[j] = scale(raw[j]);
                }
            }
            return;
        }
        std::int64_t values[kChunkPoints];
        std::int64_t low = 0;
        std::int64_t high = 0;
        wide_values.decode(begin, k, values);
        for (std::size_t j = 0; j < k; ++j) {
            low = std::min(low, values[j]);
            high = std::max(high, values[j]);
        }
        if (scaled) {
            scale_chunk(scale, values, k, low, high, out);
        } else {
            for (std::size_t j = 0; j < k; ++j) {
                out[j] = static_cast<double>(values[j]);
            }
        }
    }
};

// A source of values that are already vectors (the rebuilt SCIEX profile).
struct VectorIntensities {
    // Refers to the caller's vector, which must stay alive and unchanged until emit has returned.
    const std::vector<std::int64_t>& values;
    bool scaled;
    DecimalScale scale;
    void fill(std::size_t begin, std::size_t k, double* out) const {
        for (std::size_t j = 0; j < k; ++j) {
            out[j] = scaled ? scale(values[begin + j]) : static_cast<double>(values[begin + j]);
        }
    }
};

// Vector accessors of the zero-point rebuilding; a missing element fails as the look-up of a
// list element does.
struct VectorZeroOps {
    // What add_zero works through: it reads the stored steps and intensities and writes the full
    // profile into two vectors of fixed size. Nothing here grows them, so a declared total that is
    // too small ends in an exception instead of a write past the end.
    const Planar32& filtered;
    std::size_t filtered_count;
    std::vector<std::int64_t>& steps;
    std::vector<std::int64_t>& intensities;
    const Intensities& stored;

    [[nodiscard]] std::size_t filtered_size() const { return filtered_count; }
    [[nodiscard]] std::int64_t filtered_step(std::size_t i) const {
        if (i >= filtered_count) {
            throw IndexError(IndexKind::kListItem);
        }
        return filtered[i];
    }
    void set_step(std::size_t c, Int128 value) {
        if (c >= steps.size()) {
            throw IndexError(IndexKind::kListAssignment);
        }
        // Steps are int32 values and d: every rebuilt step fits 64 bits.
        steps[c] = static_cast<std::int64_t>(value);
    }
    void set_zero_intensity(std::size_t c) {
        if (c >= intensities.size()) {
            throw IndexError(IndexKind::kListAssignment);
        }
        intensities[c] = 0;
    }
    void copy_intensity(std::size_t c, std::size_t i) {
        // The source index is checked before the target, which decides the error reported when
        // both are out of range.
        if (i >= filtered_count) {
            throw IndexError(IndexKind::kListItem);
        }
        if (c >= intensities.size()) {
            throw IndexError(IndexKind::kListAssignment);
        }
        // Copies the stored integer without its power; the scaling follows when VectorIntensities
        // emits it.
        intensities[c] = stored.wide ? stored.wide_values[i] : stored.narrow_values[i];
    }
};

}  // namespace

template <PointSink Sink>
void read_zstd_efficient_spectrum(format::TaggedReader& reader, Sink& sink) {
    const std::int64_t option = reader.read_tiny_uint();
    if (option > 7) {
        throw_option_error(kSpectrumOption, option);
    }
    std::int64_t mz_power = 0;
    std::int64_t intensity_power = 0;
    if (option <= 1) {
        mz_power = reader.read_uint16();
    } else if (option >= 4) {
        mz_power = reader.read_tiny_uint();
        intensity_power = reader.read_tiny_uint();
    }
    const std::int64_t n = read_point_count(reader);
    Scratch& s = scratch();
    const bool wide_intensity = option == 1 || option == 3 || option == 5 || option == 7;
    const bool scaled = option >= 4;
    if (option == 2 || option == 3) {
        Float32View mz(reader, n, s.bytes_a);
        const Intensities in(reader, n, wide_intensity, scaled, intensity_power, s.bytes_b);
        emit(sink, n, mz, in);
    } else if (option == 6 || option == 7) {
        SummedSteps64 mz{Planar64(reader, n, s.bytes_a), DecimalScale(mz_power)};
        const Intensities in(reader, n, wide_intensity, scaled, intensity_power, s.bytes_b);
        emit(sink, n, mz, in);
    } else {
        SummedSteps32 mz{Planar32(reader, n, s.bytes_a), DecimalScale(mz_power)};
        const Intensities in(reader, n, wide_intensity, scaled, intensity_power, s.bytes_b);
        emit(sink, n, mz, in);
    }
}

template <PointSink Sink>
void read_efficient_mz_compressed_spectrum(format::TaggedReader& reader, Sink& sink) {
    const std::int64_t option = reader.read_tiny_uint();
    const bool scaled = option == 2 || option == 3;
    const std::int64_t power = scaled ? reader.read_tiny_uint() : 0;
    const double a = reader.read_double();
    const double b = reader.read_double();
    const double c = reader.read_double();
    const std::int64_t n = read_point_count(reader);
    Scratch& s = scratch();
    QuadraticIndex mz{Planar32(reader, n, s.bytes_a), a, b, c};
    if (option > 3) {
        throw_option_error(kSpectrumOption, option);
    }
    const Intensities in(reader, n, option == 1 || option == 3, scaled, power, s.bytes_b);
    emit(sink, n, mz, in);
}

template <PointSink Sink>
void read_efficient_sciex_spectrum(format::TaggedReader& reader, Sink& sink) {
    const std::int64_t option = reader.read_tiny_uint();
    const bool scaled = option > 3 && option < 8;
    const std::int64_t power = scaled ? reader.read_tiny_uint() : 0;
    const double ca = reader.read_double();
    const double t0 = reader.read_double();
    const double resolution = reader.read_double();
    const std::int64_t n = read_point_count(reader);
    if (option > 7) {
        throw_option_error(kSpectrumOption, option);
    }
    const bool wide = option % 2 == 1;
    Scratch& s = scratch();
    const bool rebuild = option == 0 || option == 1 || option == 4 || option == 5;
    if (!rebuild) {
        EachPoint<SciexBins> mz{{Planar32(reader, n, s.bytes_a), ca, t0, resolution}};
        const Intensities in(reader, n, wide, scaled, power, s.bytes_b);
        emit(sink, n, mz, in);
        return;
    }

    const std::int64_t total = reader.read_int32();
    const std::int64_t min_index_diff = reader.read_int32();
    const Planar32 filtered(reader, n, s.bytes_a);
    const Intensities stored(reader, n, wide, scaled, power, s.bytes_b);
    if (total > kMaxRebuiltPoints) {
        throw FormatError("Number of points is not correct. Value = " + std::to_string(total));
    }
    // A negative total leaves no slot at all: the rebuilding fails at its first write.
    const auto slots = static_cast<std::size_t>(total < 0 ? 0 : total);
    std::vector<std::int64_t>& steps = s.int64_a;
    std::vector<std::int64_t>& intensities = s.int64_b;
    steps.assign(slots, 0);
    intensities.assign(slots, 0);
    VectorZeroOps ops{filtered, static_cast<std::size_t>(n), steps, intensities, stored};
    add_zero(min_index_diff, ops);

    std::int64_t bin = 0;
    auto mz = [&](std::size_t j) {
        bin += steps[j];
        return sciex_mass(static_cast<double>(bin), ca, t0, resolution);
    };
    emit(sink, static_cast<std::int64_t>(slots), EachPoint<decltype(mz)>{mz},
         VectorIntensities{intensities, scaled, DecimalScale(power)});
}

template <PointSink Sink>
void read_efficient_agilent_spectrum(format::TaggedReader& reader, Sink& sink) {
    const std::int64_t option = reader.read_tiny_uint();
    const std::int64_t time_power = reader.read_tiny_uint();
    const std::int64_t intensity_power = reader.read_tiny_uint();
    const std::int64_t t0 = reader.read_int32();
    const std::int64_t min_diff = reader.read_int32();
    const std::int64_t n = read_point_count(reader);
    double coefficients[10];
    {
        const auto bytes = reader.get_bytes(80);
        if (bytes.size() != 80) {
            throw UnpackSizeError(80);
        }
        std::memcpy(coefficients, bytes.data(), 80);
    }
    Scratch& s = scratch();
    // The m/z values depend on nothing read later, so computing them while emitting gives
    // the same values as computing them all before the option is checked.
    EachPoint<AgilentTimes> mz{
        {Planar32(reader, n, s.bytes_a), DecimalScale(time_power), coefficients, min_diff, t0}};
    if (option > 1) {
        throw_option_error(kSpectrumOption, option);
    }
    const Intensities in(reader, n, option == 1, true, intensity_power, s.bytes_b);
    emit(sink, n, mz, in);
}

// A type argument cannot be parenthesised, as clang-tidy would have macro arguments.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define VESK_INSTANTIATE_EFFICIENT(Sink)                                                     \
    template void read_zstd_efficient_spectrum<Sink>(format::TaggedReader&, Sink&);          \
    template void read_efficient_mz_compressed_spectrum<Sink>(format::TaggedReader&, Sink&); \
    template void read_efficient_sciex_spectrum<Sink>(format::TaggedReader&, Sink&);         \
    template void read_efficient_agilent_spectrum<Sink>(format::TaggedReader&, Sink&);
// NOLINTEND(bugprone-macro-parentheses)
VESK_INSTANTIATE_EFFICIENT(VectorSink)
VESK_INSTANTIATE_EFFICIENT(GatherSink)
VESK_INSTANTIATE_EFFICIENT(WindowSumSink)
#undef VESK_INSTANTIATE_EFFICIENT

void read_zstd_efficient_spectrum(format::TaggedReader& reader, std::vector<Point>& out) {
    VectorSink sink(out);
    read_zstd_efficient_spectrum(reader, sink);
}

void read_efficient_mz_compressed_spectrum(format::TaggedReader& reader, std::vector<Point>& out) {
    VectorSink sink(out);
    read_efficient_mz_compressed_spectrum(reader, sink);
}

void read_efficient_sciex_spectrum(format::TaggedReader& reader, std::vector<Point>& out) {
    VectorSink sink(out);
    read_efficient_sciex_spectrum(reader, sink);
}

void read_efficient_agilent_spectrum(format::TaggedReader& reader, std::vector<Point>& out) {
    VectorSink sink(out);
    read_efficient_agilent_spectrum(reader, sink);
}

}  // namespace vesk::blocks
