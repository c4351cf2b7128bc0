#include "blocks/efficient_spectrum.hpp"

#include <cstring>

#include "blocks/add_zero.hpp"
#include "blocks/block_reading.hpp"
#include "format/scaling.hpp"

namespace vesk::blocks {

namespace {

using format::DecimalScale;
using format::Int128;

constexpr const char* kSpectrumOption = "Spectrum compression option";

Point* append(std::vector<Point>& out, std::int64_t n) {
    const std::size_t base = out.size();
    out.resize(base + static_cast<std::size_t>(n));
    return out.data() + base;
}

// Intensities of an int32 or int64 array, as stored or divided by 10^power.
template <typename T>
void fill_intensities(Point* out, const std::vector<T>& values, std::size_t count, bool scaled,
                      std::int64_t power) {
    if (scaled) {
        const DecimalScale scale(power);
        for (std::size_t i = 0; i < count; ++i) {
            out[i].intensity = scale(values[i]);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            out[i].intensity = static_cast<double>(values[i]);
        }
    }
}

// Reads the intensity array of the given width into scratch and fills the points.
void read_intensities(io::Reader& reader, std::int64_t n, bool wide, bool scaled,
                      std::int64_t power, std::vector<Point>& out) {
    Scratch& s = scratch();
    if (wide) {
        read_planar_int64(reader, n, s.int64_b);
    } else {
        read_planar_int32(reader, n, s.int32_b);
    }
    Point* points = append(out, n);
    if (wide) {
        fill_intensities(points, s.int64_b, static_cast<std::size_t>(n), scaled, power);
    } else {
        fill_intensities(points, s.int32_b, static_cast<std::size_t>(n), scaled, power);
    }
}

// Vector accessors of the zero-point rebuilding; a missing element fails as the look-up of a
// list element does.
struct VectorZeroOps {
    const std::vector<std::int32_t>& filtered;
    std::vector<std::int64_t>& steps;
    std::vector<std::int64_t>& intensities;
    const std::int64_t* stored_intensities;

    [[nodiscard]] std::size_t filtered_size() const { return filtered.size(); }
    [[nodiscard]] std::int64_t filtered_step(std::size_t i) const {
        if (i >= filtered.size()) {
            throw IndexError("list index out of range");
        }
        return filtered[i];
    }
    void set_step(std::size_t c, Int128 value) {
        if (c >= steps.size()) {
            throw IndexError("list assignment index out of range");
        }
        // Steps are int32 values and d: every rebuilt step fits 64 bits.
        steps[c] = static_cast<std::int64_t>(value);
    }
    void set_zero_intensity(std::size_t c) {
        if (c >= intensities.size()) {
            throw IndexError("list assignment index out of range");
        }
        intensities[c] = 0;
    }
    void copy_intensity(std::size_t c, std::size_t i) {
        if (i >= filtered.size()) {
            throw IndexError("list index out of range");
        }
        if (c >= intensities.size()) {
            throw IndexError("list assignment index out of range");
        }
        intensities[c] = stored_intensities[i];
    }
};

}  // namespace

void read_zstd_efficient_spectrum(io::Reader& reader, std::vector<Point>& out) {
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
    const bool float_mz = option == 2 || option == 3;
    const bool wide_mz = option == 6 || option == 7;
    const bool wide_intensity = option == 1 || option == 3 || option == 5 || option == 7;
    if (float_mz) {
        read_float32_array(reader, n, s.double_a);
    } else if (wide_mz) {
        read_planar_int64(reader, n, s.int64_a);
    } else {
        read_planar_int32(reader, n, s.int32_a);
    }
    const std::size_t base = out.size();
    read_intensities(reader, n, wide_intensity, option >= 4, intensity_power, out);
    Point* points = out.data() + base;
    const auto count = static_cast<std::size_t>(n);
    if (float_mz) {
        for (std::size_t i = 0; i < count; ++i) {
            points[i].x = s.double_a[i];
        }
    } else if (wide_mz) {
        const DecimalScale scale(mz_power);
        Int128 sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sum += s.int64_a[i];
            points[i].x = scale.wide(sum);
        }
    } else {
        const DecimalScale scale(mz_power);
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            sum += s.int32_a[i];
            points[i].x = scale(sum);
        }
    }
}

void read_efficient_mz_compressed_spectrum(io::Reader& reader, std::vector<Point>& out) {
    const std::int64_t option = reader.read_tiny_uint();
    const bool scaled = option == 2 || option == 3;
    const std::int64_t power = scaled ? reader.read_tiny_uint() : 0;
    const double a = reader.read_double();
    const double b = reader.read_double();
    const double c = reader.read_double();
    const std::int64_t n = read_point_count(reader);
    Scratch& s = scratch();
    read_planar_int32(reader, n, s.int32_a);
    if (option > 3) {
        throw_option_error(kSpectrumOption, option);
    }
    const std::size_t base = out.size();
    read_intensities(reader, n, option == 1 || option == 3, scaled, power, out);
    Point* points = out.data() + base;
    std::int64_t index = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        index += s.int32_a[i];
        points[i].x = quadratic_mass(static_cast<double>(index), a, b, c);
    }
}

void read_efficient_sciex_spectrum(io::Reader& reader, std::vector<Point>& out) {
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
        read_planar_int32(reader, n, s.int32_a);
        const std::size_t base = out.size();
        read_intensities(reader, n, wide, scaled, power, out);
        Point* points = out.data() + base;
        std::int64_t bin = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            bin += s.int32_a[i];
            points[i].x = sciex_mass(static_cast<double>(bin), ca, t0, resolution);
        }
        return;
    }

    const std::int64_t total = reader.read_int32();
    const std::int64_t min_index_diff = reader.read_int32();
    read_planar_int32(reader, n, s.int32_a);
    const std::int64_t* stored;
    if (wide) {
        read_planar_int64(reader, n, s.int64_b);
        stored = s.int64_b.data();
    } else {
        read_planar_int32(reader, n, s.int32_b);
        // Widen once so one rebuilding path serves both widths.
        s.int64_b.assign(s.int32_b.begin(), s.int32_b.end());
        stored = s.int64_b.data();
    }
    if (total > kMaxRebuiltPoints) {
        throw FormatError("Number of points is not correct. Value = " + std::to_string(total));
    }
    // A negative total leaves no slot at all: the rebuilding fails at its first write.
    const auto slots = static_cast<std::size_t>(total < 0 ? 0 : total);
    std::vector<std::int64_t> steps(slots, 0);
    std::vector<std::int64_t> intensities(slots, 0);
    VectorZeroOps ops{s.int32_a, steps, intensities, stored};
    add_zero(min_index_diff, ops);

    Point* points = append(out, static_cast<std::int64_t>(slots));
    const DecimalScale scale(power);
    std::int64_t bin = 0;
    for (std::size_t j = 0; j < slots; ++j) {
        bin += steps[j];
        points[j].x = sciex_mass(static_cast<double>(bin), ca, t0, resolution);
        points[j].intensity = scaled ? scale(intensities[j]) : static_cast<double>(intensities[j]);
    }
}

void read_efficient_agilent_spectrum(io::Reader& reader, std::vector<Point>& out) {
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
            format::throw_unpack_size(80);
        }
        std::memcpy(coefficients, bytes.data(), 80);
    }
    Scratch& s = scratch();
    read_planar_int32(reader, n, s.int32_a);
    const auto count = static_cast<std::size_t>(n);
    s.double_a.resize(count);
    const DecimalScale time_scale(time_power);
    const double c0 = coefficients[0];
    const double c1 = coefficients[1];
    const double lower = coefficients[8];
    const double upper = coefficients[9];
    // t0 + min_diff * s_i summed over up to 2^31 points can pass 64 bits.
    Int128 total_val = t0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            total_val += min_diff * static_cast<std::int64_t>(s.int32_a[i]);
        }
        const double time = time_scale.wide(total_val);
        double val1 = c0 * (time - c1);
        val1 = val1 * val1;
        double t = time;
        if (t < lower) {
            t = lower;
        }
        if (upper < t) {
            t = upper;
        }
        double val = 0.0;
        for (int j = 7; j >= 2; --j) {
            val = val * t + coefficients[j];
            val = val * t;
        }
        s.double_a[i] = val1 - val;
    }
    if (option > 1) {
        throw_option_error(kSpectrumOption, option);
    }
    const std::size_t base = out.size();
    read_intensities(reader, n, option == 1, true, intensity_power, out);
    Point* points = out.data() + base;
    for (std::size_t i = 0; i < count; ++i) {
        points[i].x = s.double_a[i];
    }
}

}  // namespace vesk::blocks
