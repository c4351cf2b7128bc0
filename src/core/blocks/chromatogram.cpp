/*
 * Decodes a stored chromatogram into one vector of points by walking a counted list of segments,
 * each of which names its own encoding. Plain segments hold float32 times and intensities,
 * directly in the block or inside a compressed frame; efficient segments hold packed arrays whose
 * types and scaling follow from an option number. The segment readers append to the same result,
 * so stored segment order is point order. They decode through the per-thread scratch arrays, whose
 * contents last only until the next decode on that thread. The dispatcher opens and closes the
 * decompressed buffer, and the segment readers just read at the cursor.
 */
#include "blocks/chromatogram.hpp"

#include "blocks/block_reading.hpp"
#include "format/scaling.hpp"
#include "io/block_start.hpp"

namespace vesk::blocks {

namespace {

using format::DecimalScale;
using format::Int128;
using format::VeskSymbol;

// n raw float32 retention times, then n raw float32 intensities.
void read_plain_segment(format::TaggedReader& reader, std::vector<Point>& res) {
    const std::int64_t n = read_point_count(reader);
    Scratch& s = scratch();
    read_float32_array(reader, n, s.double_a);
    read_float32_array(reader, n, s.double_b);
    const std::size_t base = res.size();
    // The result grows only after both arrays were read, so a throw while reading leaves the
    // points of earlier segments as they were.
    res.resize(base + static_cast<std::size_t>(n));
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
        res[base + j] = Point{s.double_a[j], s.double_b[j]};
    }
}

// The two step kinds store differences that must be summed, while kFloat32 stores the times
// themselves.
enum class TimeArray { kInt32Steps, kInt64Steps, kFloat32 };
// kCompressionReady occupies int32 values in the file just like kInt32, but they are converted and
// summed instead of taken one by one.
enum class IntensityArray { kInt32, kInt64, kCompressionReady };

struct EfficientLayout {
    TimeArray time;
    IntensityArray intensity;
};

// Row i belongs to option i, so the table must match the option limit checked in
// read_efficient_segment. Rows 0, 4 and 5 are alike because those options differ only in which
// powers they store and how wide these are.
constexpr EfficientLayout kLayouts[10] = {
    {TimeArray::kInt32Steps, IntensityArray::kInt32},
    {TimeArray::kInt32Steps, IntensityArray::kInt64},
    {TimeArray::kFloat32, IntensityArray::kInt32},
    {TimeArray::kFloat32, IntensityArray::kInt64},
    {TimeArray::kInt32Steps, IntensityArray::kInt32},
    {TimeArray::kInt32Steps, IntensityArray::kInt32},
    {TimeArray::kInt32Steps, IntensityArray::kInt64},
    {TimeArray::kInt64Steps, IntensityArray::kInt32},
    {TimeArray::kInt64Steps, IntensityArray::kInt64},
    {TimeArray::kInt32Steps, IntensityArray::kCompressionReady},
};

// The decompressed block of an efficient segment: option, powers, count, the two arrays.
void read_efficient_segment(format::TaggedReader& reader, std::vector<Point>& res) {
    const std::int64_t option = reader.read_tiny_uint();
    // Checked before the option is used as an index into kLayouts.
    if (option > 9) {
        throw_option_error("Chromatogram compression option", option);
    }
    std::int64_t time_power = 0;
    std::int64_t intensity_power = 0;
    // Options 2 and 3 store float32 times, which need no power of ten.
    const bool scales_time = option != 2 && option != 3;
    const bool scales_intensity = option >= 4;
    // The header differs by option: 0 and 1 carry a 16-bit time power, 2 and 3 carry none, 4
    // carries two 16-bit powers, and 5 to 9 two tiny ones. Reading the wrong form would shift the
    // count and both arrays.
    if (option <= 1) {
        time_power = reader.read_uint16();
    } else if (option == 4) {
        time_power = reader.read_uint16();
        intensity_power = reader.read_uint16();
    } else if (option >= 5) {
        time_power = reader.read_tiny_uint();
        intensity_power = reader.read_tiny_uint();
    }
    const std::int64_t n = read_point_count(reader);
    const EfficientLayout layout = kLayouts[option];
    Scratch& s = scratch();
    switch (layout.time) {
        case TimeArray::kInt32Steps:
            read_planar_int32(reader, n, s.int32_a);
            break;
        case TimeArray::kInt64Steps:
            read_planar_int64(reader, n, s.int64_a);
            break;
        case TimeArray::kFloat32:
            read_float32_array(reader, n, s.double_a);
            break;
    }
    // Times come first in the block, then intensities. kCompressionReady takes the int32 branch
    // and is told apart only when converted below.
    if (layout.intensity == IntensityArray::kInt64) {
        read_planar_int64(reader, n, s.int64_b);
    } else {
        read_planar_int32(reader, n, s.int32_b);
    }

    const auto count = static_cast<std::size_t>(n);
    const std::size_t base = res.size();
    res.resize(base + count);
    // Taken after the resize, which may move the vector's storage.
    Point* out = res.data() + base;
    // Plain pointers: through the thread-local scratch the compiler fetches the thread's
    // storage and reloads each vector's data around the slow-path call on every point.
    const std::int32_t* time32 = s.int32_a.data();
    // Only the arrays chosen by the layout were filled by this call. The others may hold values of
    // an earlier segment, so each branch below must read just its own array.
    const std::int64_t* time64 = s.int64_a.data();
    const double* time_float = s.double_a.data();
    const std::int32_t* intensity32 = s.int32_b.data();
    const std::int64_t* intensity64 = s.int64_b.data();

    // Retention times: exact running sums, scaled once.
    const DecimalScale time_scale(time_power);
    if (!scales_time) {
        for (std::size_t j = 0; j < count; ++j) {
            out[j].x = time_float[j];
        }
    } else if (layout.time == TimeArray::kInt32Steps) {
        // At most 2^31 - 1 steps of int32 size keep this sum within 2^62. Summing integers before
        // scaling keeps rounding errors from piling up: with power 3, steps 1000, 5, 5 give sums
        // 1000, 1005, 1010 and times 1.0, 1.005, 1.01.
        std::int64_t sum = 0;
        for (std::size_t j = 0; j < count; ++j) {
            sum += time32[j];
            out[j].x = time_scale(sum);
        }
    } else {
        // int64 steps can carry the sum past 64 bits.
        Int128 sum = 0;
        for (std::size_t j = 0; j < count; ++j) {
            sum += time64[j];
            out[j].x = time_scale.wide(sum);
        }
    }

    const DecimalScale intensity_scale(intensity_power);
    switch (layout.intensity) {
        case IntensityArray::kInt32:
            for (std::size_t j = 0; j < count; ++j) {
                out[j].intensity = scales_intensity ? intensity_scale(intensity32[j])
                                                    : static_cast<double>(intensity32[j]);
            }
            break;
        case IntensityArray::kInt64:
            for (std::size_t j = 0; j < count; ++j) {
                out[j].intensity = scales_intensity ? intensity_scale(intensity64[j])
                                                    : static_cast<double>(intensity64[j]);
            }
            break;
        case IntensityArray::kCompressionReady: {
            // This is the one layout with cumulative intensities. Only option 9 selects it, and
            // that option is scaled, so scales_intensity needs no test here.
            std::int64_t sum = 0;
            for (std::size_t j = 0; j < count; ++j) {
                sum += format::from_compression_ready(intensity32[j]);
                out[j].intensity = intensity_scale(sum);
            }
            break;
        }
    }
}

}  // namespace

std::vector<Point> read_chromatogram(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_CHROMATOGRAM);
    const std::int64_t loop = reader.read_tiny_uint();
    std::vector<Point> res;
    // A loop count of 0 gives an empty result, but the end marker must still follow.
    for (std::int64_t i = 0; i < loop; ++i) {
        const VeskSymbol symbol = reader.read_vesk_symbol();
        if (symbol == VeskSymbol::CHROMATOGRAM_NO_COMPRESSION) {
            read_plain_segment(reader, res);
        } else if (symbol == VeskSymbol::CHROMATOGRAM_ZSTD_COMPRESSION) {
            // The segment body is read from the decompressed buffer, while the next segment's
            // symbol lies in the block itself, hence the reset after each body.
            reader.set_decompressed_buffer();
            read_plain_segment(reader, res);
            reader.reset_decompressed_buffer();
        } else if (symbol == VeskSymbol::CHROMATOGRAM_ZSTD_EFFICIENT_COMPRESSION) {
            reader.set_decompressed_buffer();
            read_efficient_segment(reader, res);
            reader.reset_decompressed_buffer();
        } else {
            throw FormatError("ChromatogramPointCollection could not be read");
        }
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_CHROMATOGRAM);
    return res;
}

std::vector<Point> read_chromatogram_at(format::TaggedReader& reader, std::int64_t position) {
    io::move_to_block(reader, position, "Chromatogram");
    return read_chromatogram(reader);
}

}  // namespace vesk::blocks
