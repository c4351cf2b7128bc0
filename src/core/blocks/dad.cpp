#include "blocks/dad.hpp"

#include <algorithm>

#include "blocks/block_reading.hpp"
#include "format/scaling.hpp"

namespace vesk::blocks {

using format::VeskSymbol;

bool read_dad_intensities(format::TaggedReader& reader, std::vector<double>& out) {
    const VeskSymbol symbol = reader.read_vesk_symbol();
    Scratch& s = scratch();
    bool integers = false;
    if (symbol == VeskSymbol::DAD_INTENSITIES_INSTEAD_OF_SPECTRUM) {
        reader.set_decompressed_buffer();
        const std::int64_t n = read_point_count(reader);
        read_float32_array(reader, n, s.double_a);
        out.insert(out.end(), s.double_a.begin(), s.double_a.end());
    } else if (symbol == VeskSymbol::DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION) {
        reader.set_decompressed_buffer();
        const std::int64_t option = reader.read_tiny_uint();
        const std::int64_t power = (option > 1 && option < 4) ? reader.read_tiny_uint() : 0;
        const std::int64_t n = read_point_count(reader);
        if (option > 3) {
            throw_option_error("Spectrum Intensity option", option);
        }
        const std::size_t base = out.size();
        if (option == 0 || option == 2) {
            read_planar_int32(reader, n, s.int32_a);
            out.resize(base + s.int32_a.size());
            if (option == 0) {
                for (std::size_t j = 0; j < s.int32_a.size(); ++j) {
                    out[base + j] = static_cast<double>(s.int32_a[j]);
                }
            } else {
                const format::DecimalScale scale(power);
                for (std::size_t j = 0; j < s.int32_a.size(); ++j) {
                    out[base + j] = scale(s.int32_a[j]);
                }
            }
        } else {
            read_planar_int64(reader, n, s.int64_a);
            out.resize(base + s.int64_a.size());
            const format::DecimalScale scale(option == 3 ? power : 0);
            for (std::size_t j = 0; j < s.int64_a.size(); ++j) {
                out[base + j] =
                    option == 3 ? scale(s.int64_a[j]) : static_cast<double>(s.int64_a[j]);
            }
        }
        integers = option == 0;
    } else {
        throw FormatError("Unable to read current spectrum");
    }
    reader.reset_decompressed_buffer();
    return integers;
}

void read_dad_block_intensities(format::TaggedReader& reader, std::vector<double>& intensities) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM);
    const std::int64_t loop = reader.read_tiny_uint();
    intensities.clear();
    for (std::int64_t i = 0; i < loop; ++i) {
        (void)read_dad_intensities(reader, intensities);
    }
}

void read_dad_spectrum(format::TaggedReader& reader, std::span<const double> wavelengths,
                       std::vector<Point>& out) {
    std::vector<double>& intensities = scratch().double_b;
    read_dad_block_intensities(reader, intensities);
    out.resize(wavelengths.size());
    const std::size_t paired = std::min(wavelengths.size(), intensities.size());
    for (std::size_t i = 0; i < paired; ++i) {
        out[i] = Point{wavelengths[i], intensities[i]};
    }
    for (std::size_t i = paired; i < wavelengths.size(); ++i) {
        out[i] = Point{wavelengths[i], 0.0};
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM);
}

std::vector<Point> read_dad_spectrum(format::TaggedReader& reader,
                                     std::span<const double> wavelengths) {
    std::vector<Point> res;
    read_dad_spectrum(reader, wavelengths, res);
    return res;
}

}  // namespace vesk::blocks
