/*
 * Decodes DAD spectra, whose blocks store intensities alone in counted segments, and pairs them by
 * index with wavelengths supplied by the caller. Opening a segment reads its header and sets up a
 * view of its array; values become doubles only when a range is asked for, in chunks of at most
 * kChunkPoints. Opening also switches the reader to the decompressed buffer, and the function that
 * opened the segment switches it back once its values are taken. The views share one per-thread
 * byte buffer, so one segment must be finished before the next is opened. Whole spectra and index
 * windows use the same segment code.
 */
#include "blocks/dad.hpp"

#include <algorithm>

#include "blocks/block_reading.hpp"
#include "blocks/packed_view.hpp"
#include "blocks/sink.hpp"
#include "format/scaling.hpp"

namespace vesk::blocks {

using format::VeskSymbol;

namespace {

// Below this many values, decoded one by one: the plane-by-plane loops pay off on longer runs.
constexpr std::size_t kFewValues = 32;

// The intensities of one DAD segment where they lie in its open block, decoded on demand.
class SegmentValues {
  public:
    // Reads the segment's encoding symbol, opens its frame and reads its header and arrays, as
    // far as they must be there (a short array fails as decoding it would).
    explicit SegmentValues(format::TaggedReader& reader) {
        const VeskSymbol symbol = reader.read_vesk_symbol();
        std::vector<std::uint8_t>& keep = scratch().bytes_a;
        if (symbol == VeskSymbol::DAD_INTENSITIES_INSTEAD_OF_SPECTRUM) {
            reader.set_decompressed_buffer();
            const std::int64_t n = read_point_count(reader);
            floats_ = Float32View(reader, n, keep);
            kind_ = Kind::kFloat32;
            count_ = static_cast<std::size_t>(n);
        } else if (symbol == VeskSymbol::DAD_INTENSITIES_ZSTD_EFFICIENT_COMPRESSION) {
            reader.set_decompressed_buffer();
            const std::int64_t option = reader.read_tiny_uint();
            // Only options 2 and 3 store a power, and it precedes the count.
            const std::int64_t power = (option > 1 && option < 4) ? reader.read_tiny_uint() : 0;
            const std::int64_t n = read_point_count(reader);
            // The count is read before the option is refused, so a negative count is reported
            // ahead of a bad option.
            if (option > 3) {
                throw_option_error("Spectrum Intensity option", option);
            }
            // Even options hold int32 values and odd ones int64; options 2 and 3 are the scaled
            // forms of 0 and 1.
            if (option == 0 || option == 2) {
                narrow_ = Planar32(reader, n, keep);
                kind_ = option == 0 ? Kind::kInt32 : Kind::kScaledInt32;
            } else {
                wide_ = Planar64(reader, n, keep);
                kind_ = option == 1 ? Kind::kInt64 : Kind::kScaledInt64;
            }
            scale_ = format::DecimalScale(power);
            count_ = static_cast<std::size_t>(n);
        } else {
            throw FormatError("Unable to read current spectrum");
        }
    }

    [[nodiscard]] std::size_t size() const { return count_; }
    // Stored as integers (efficient option 0), not as floats or scaled values.
    [[nodiscard]] bool integers() const { return kind_ == Kind::kInt32; }

    // Values [begin, begin + k) (k at most kChunkPoints) into out.
    void fill(std::size_t begin, std::size_t k, double* out) const {
        // The caller must keep the range inside size() and k within kChunkPoints, the capacity of
        // raw below. Both callers cut their chunks with std::min.
        switch (kind_) {
            case Kind::kFloat32:
                floats_.fill(begin, k, out);
                return;
            case Kind::kInt32:
            case Kind::kScaledInt32: {
                std::int32_t raw[kChunkPoints];
                if (k < kFewValues) {
                    for (std::size_t j = 0; j < k; ++j) {
                        raw[j] = narrow_[begin + j];
                    }
                } else {
                    narrow_.decode(begin, k, raw);
                }
                if (kind_ == Kind::kInt32) {
                    for (std::size_t j = 0; j < k; ++j) {
                        out[j] = static_cast<double>(raw[j]);
                    }
                } else {
                    for (std::size_t j = 0; j < k; ++j) {
                        // With power 2, a stored 1234 becomes 12.34.
                        out[j] = scale_(raw[j]);
                    }
                }
                return;
            }
            case Kind::kInt64:
            case Kind::kScaledInt64:
                for (std::size_t j = 0; j < k; ++j) {
                    const std::int64_t v = wide_[begin + j];
                    out[j] = kind_ == Kind::kInt64 ? static_cast<double>(v) : scale_(v);
                }
                return;
        }
    }

  private:
    enum class Kind : std::uint8_t { kFloat32, kInt32, kScaledInt32, kInt64, kScaledInt64 };
    // The kind tells which of the three views was set by the constructor; the other two stay
    // default-constructed and must not be read.
    Kind kind_ = Kind::kFloat32;
    std::size_t count_ = 0;
    Float32View floats_;
    Planar32 narrow_;
    Planar64 wide_;
    format::DecimalScale scale_{0};
};

// Values [begin, end) of a segment into out, a chunk at a time.
void fill_values(const SegmentValues& values, std::size_t begin, std::size_t end, double* out) {
    // An empty range runs no iteration, so a segment wholly outside a requested window costs no
    // value decoding. The value at begin lands in out[0].
    for (std::size_t b = begin; b < end; b += kChunkPoints) {
        values.fill(b, std::min(kChunkPoints, end - b), out + (b - begin));
    }
}

}  // namespace

bool read_dad_intensities(format::TaggedReader& reader, std::vector<double>& out) {
    // The constructor leaves the decompressed buffer open. It is reset only after the last fill,
    // because the view decodes from the segment's bytes on demand.
    const SegmentValues values(reader);
    // Appended a chunk at a time: the new room is written once, not zero-filled first.
    out.reserve(out.size() + values.size());
    double chunk[kChunkPoints];
    for (std::size_t begin = 0; begin < values.size(); begin += kChunkPoints) {
        const std::size_t k = std::min(kChunkPoints, values.size() - begin);
        values.fill(begin, k, chunk);
        out.insert(out.end(), chunk, chunk + k);
    }
    reader.reset_decompressed_buffer();
    // True for option 0 alone: the int64 values of option 1 and all scaled values give false.
    return values.integers();
}

void read_dad_block_intensities(format::TaggedReader& reader, std::vector<double>& intensities) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM);
    const std::int64_t loop = reader.read_tiny_uint();
    // Cleared here because read_dad_intensities appends, which is what joins the segments into one
    // run.
    intensities.clear();
    for (std::int64_t i = 0; i < loop; ++i) {
        (void)read_dad_intensities(reader, intensities);
    }
}

void read_dad_block_intensities(format::TaggedReader& reader, std::size_t lo, std::size_t hi,
                                std::vector<double>& out) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM);
    const std::int64_t loop = reader.read_tiny_uint();
    // Values left from an earlier call may survive the resize, but the segments and the final fill
    // together overwrite every slot.
    out.resize(hi - lo);
    std::size_t at = 0;  // the index of the segment's first value
    for (std::int64_t i = 0; i < loop; ++i) {
        // Opened even when it lies outside the window, since its header and array must be consumed
        // to reach the next segment.
        const SegmentValues values(reader);
        // Clamping cuts the window to this segment in indices of the whole run. With lo 3, hi 8
        // and segments of 5 and 4 values, the first gives [3, 5) and fills out[0] and out[1]; the
        // second starts at 5, gives [5, 8), and its local values 0 to 2 fill out[2] to out[4].
        const std::size_t begin = std::clamp(lo, at, at + values.size());
        const std::size_t end = std::clamp(hi, at, at + values.size());
        fill_values(values, begin - at, end - at, out.data() + (begin - lo));
        at += values.size();
        reader.reset_decompressed_buffer();
    }
    // Zeroes what the segments did not reach. If they end at 6 for the window [3, 8), the fill
    // starts at out[3]; if they end before lo everything is zeroed, and if they reach hi nothing
    // is.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(std::clamp(at, lo, hi) - lo), out.end(),
              0.0);
}

void read_dad_spectrum(format::TaggedReader& reader, std::span<const double> wavelengths,
                       std::vector<Point>& out) {
    // Scratch memory holds the intensities between the two steps, so repeated calls can reuse its
    // capacity.
    std::vector<double>& intensities = scratch().double_b;
    read_dad_block_intensities(reader, intensities);
    out.resize(wavelengths.size());
    // The two lengths need not agree: surplus intensities are dropped, and wavelengths without one
    // get 0 below.
    const std::size_t paired = std::min(wavelengths.size(), intensities.size());
    for (std::size_t i = 0; i < paired; ++i) {
        out[i] = Point{wavelengths[i], intensities[i]};
    }
    for (std::size_t i = paired; i < wavelengths.size(); ++i) {
        out[i] = Point{wavelengths[i], 0.0};
    }
    // The block reader stops before this marker, so it is confirmed here, after out has been
    // filled.
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM);
}

std::vector<Point> read_dad_spectrum(format::TaggedReader& reader,
                                     std::span<const double> wavelengths) {
    std::vector<Point> res;
    read_dad_spectrum(reader, wavelengths, res);
    return res;
}

}  // namespace vesk::blocks
