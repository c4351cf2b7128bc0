/*
 * Decodes a spectrum block into a sink, one segment at a time. read_spectrum confirms the begin
 * marker, reads the segment count and hands each segment's symbol to read_spectrum_segment, which
 * picks the decoder and opens and resets the reader's decompressed buffer around compressed data.
 * Point arrays go to the sink through emit, while index segments are appended to the sink's
 * whole() vector and then flushed. Both kinds work in the buffers of scratch().
 */
#include "blocks/spectrum.hpp"

#include <cstring>

#include "blocks/block_reading.hpp"
#include "blocks/efficient_spectrum.hpp"
#include "blocks/emit.hpp"
#include "blocks/packed_view.hpp"
#include "blocks/point_sink.hpp"
#include "blocks/window_sums.hpp"

namespace vesk::blocks {

namespace {

using format::VeskSymbol;

// n, then n m/z values and n intensities, float32 or float64, handed to the sink as stored
// (both arrays are taken first, so a short block fails before any point exists).
template <PointSink Sink>
void read_point_arrays(format::TaggedReader& reader, bool doubles, Sink& sink) {
    const std::int64_t n = read_point_count(reader);
    Scratch& s = scratch();
    if (doubles) {
        // Both views are in use during emit, so each gets its own scratch buffer.
        const Float64View mz(reader, n, s.bytes_a);
        const Float64View intensities(reader, n, s.bytes_b);
        emit(sink, n, mz, intensities);
    } else {
        const Float32View mz(reader, n, s.bytes_a);
        const Float32View intensities(reader, n, s.bytes_b);
        emit(sink, n, mz, intensities);
    }
}

// Segments 42 and 43: three coefficients, n, n raw int32 index steps, n float32 intensities;
// the running index restarts at 0 in every segment.
void read_index_segment(format::TaggedReader& reader, bool sciex, std::vector<Point>& points) {
    // The coefficients are stored before the count and the arrays, so the order of these reads is
    // fixed.
    const double a = reader.read_double();
    const double b = reader.read_double();
    const double c = reader.read_double();
    const std::int64_t n = read_point_count(reader);
    Scratch& s = scratch();
    {
        // The steps are n separate 4-byte reads; a block that ends inside them leaves the
        // intensity array short as well, which fails below, so the values of the missing steps
        // never matter.
        const auto bytes = reader.get_bytes(4 * n);
        // Counts whole int32 values only: 10 bytes for n = 3 give 2 steps. With none, the copy is
        // skipped, as data() may then be null.
        s.int32_a.assign(static_cast<std::size_t>(bytes.size() / 4), 0);
        if (!s.int32_a.empty()) {
            std::memcpy(s.int32_a.data(), bytes.data(), s.int32_a.size() * 4);
        }
    }
    read_float32_array(reader, n, s.double_b);
    // Pads with zeros up to n, so the loop below can index every step without a bounds check.
    s.int32_a.resize(static_cast<std::size_t>(n), 0);
    // Whatever the vector already holds stays in front; the new points are written from base on.
    const std::size_t base = points.size();
    points.resize(base + static_cast<std::size_t>(n));
    Point* out = points.data() + base;
    std::int64_t index = 0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
        // Steps 5, 3, -1 give the indices 5, 8, 7. The sum is 64-bit, so it can pass the int32
        // range.
        index += s.int32_a[j];
        const double k = static_cast<double>(index);
        out[j] = Point{sciex ? sciex_mass(k, a, b, c) : quadratic_mass(k, a, b, c), s.double_b[j]};
    }
}

}  // namespace

template <PointSink Sink>
bool read_spectrum_segment(format::TaggedReader& reader, VeskSymbol symbol, Sink& sink) {
    switch (symbol) {
        case VeskSymbol::SPECTRUM_NO_COMPRESSION:
            read_point_arrays(reader, false, sink);
            // Returns directly: this encoding opened no decompressed buffer, so there is none to
            // reset.
            return !sink.stopped();
        case VeskSymbol::SPECTRUM_ZSTD_COMPRESSION:
        case VeskSymbol::SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE:
            reader.set_decompressed_buffer();
            read_point_arrays(reader, symbol == VeskSymbol::SPECTRUM_ZSTD_COMPRESSION_WITH_DOUBLE,
                              sink);
            break;
        case VeskSymbol::SPECTRUM_MZ_AND_ZSTD_COMPRESSION:
        case VeskSymbol::SPECTRUM_BY_SCIEX_FORMAT:
            reader.set_decompressed_buffer();
            // The result of flush() is dropped because the return at the end asks stopped() for
            // every compressed encoding alike.
            read_index_segment(reader, symbol == VeskSymbol::SPECTRUM_BY_SCIEX_FORMAT,
                               sink.whole());
            (void)sink.flush();
            break;
        case VeskSymbol::SPECTRUM_ZSTD_EFFICIENT_COMPRESSION:
            reader.set_decompressed_buffer();
            // Must come before the segment's first point, or it would discard points just decoded.
            // A WindowSumSink whose windows had all ended takes points again after it.
            sink.replace();
            read_zstd_efficient_spectrum(reader, sink);
            break;
        case VeskSymbol::SPECTRUM_MZ_AND_ZSTD_EFFICIENT_COMPRESSION:
            reader.set_decompressed_buffer();
            sink.replace();
            read_efficient_mz_compressed_spectrum(reader, sink);
            break;
        case VeskSymbol::SPECTRUM_BY_SCIEX_FORMAT_EFFICIENT_COMPRESSION:
            reader.set_decompressed_buffer();
            sink.replace();
            read_efficient_sciex_spectrum(reader, sink);
            break;
        case VeskSymbol::SPECTRUM_BY_AGILENT_FORMAT_EFFICIENT_COMPRESSION:
            reader.set_decompressed_buffer();
            sink.replace();
            read_efficient_agilent_spectrum(reader, sink);
            break;
        default:
            throw FormatError("Unable to read current spectrum");
    }
    reader.reset_decompressed_buffer();
    return !sink.stopped();
}

// The template's body is in this source file, so a sink type used from another one needs its own
// instantiation here to link.
template bool read_spectrum_segment<VectorSink>(format::TaggedReader&, VeskSymbol, VectorSink&);
template bool read_spectrum_segment<GatherSink>(format::TaggedReader&, VeskSymbol, GatherSink&);
template bool read_spectrum_segment<WindowSumSink>(format::TaggedReader&, VeskSymbol,
                                                   WindowSumSink&);

void read_spectrum(format::TaggedReader& reader, std::vector<Point>& out) {
    // Runs before the marker is checked, so a failed read loses the old contents too; the capacity
    // is kept for reuse.
    out.clear();
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM);
    const std::int64_t loop = reader.read_tiny_uint();
    VectorSink sink(out);
    // A stopped sink does not end the loop: the remaining segments must be consumed for the end
    // marker to be met. A count of 0 leaves `out` empty.
    for (std::int64_t i = 0; i < loop; ++i) {
        (void)read_spectrum_segment(reader, reader.read_vesk_symbol(), sink);
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM);
}

std::vector<Point> read_spectrum(format::TaggedReader& reader) {
    std::vector<Point> res;
    read_spectrum(reader, res);
    return res;
}

}  // namespace vesk::blocks
