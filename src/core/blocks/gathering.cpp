#include "blocks/gathering.hpp"

#include <algorithm>

#include "blocks/dad.hpp"
#include "blocks/point_sink.hpp"
#include "blocks/spectrum.hpp"

namespace vesk::blocks {

UnusableRange::~UnusableRange() = default;

using format::VeskSymbol;

void gather_spectrum(format::TaggedReader& reader, RangeGatherer& gatherer) {
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM);
    const std::int64_t loop = reader.read_tiny_uint();
    GatherSink sink(gatherer);
    for (std::int64_t i = 0; i < loop; ++i) {
        // Every array of a segment is read before its points are fed; its block is closed
        // also after an early stop.
        if (!read_spectrum_segment(reader, reader.read_vesk_symbol(), sink)) {
            return;
        }
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM);
}

void gather_dad_spectrum(format::TaggedReader& reader, std::span<const double> wavelengths,
                         RangeGatherer& gatherer) {
    thread_local std::vector<double> intensities;
    read_dad_block_intensities(reader, intensities);
    // Taken once: through the thread-local the loop would fetch the thread's storage again on
    // every wavelength.
    const double* values = intensities.data();
    const std::size_t paired = std::min(wavelengths.size(), intensities.size());
    if (gatherer.feed_all(wavelengths.data(), values, paired)) {
        return;
    }
    for (std::size_t i = paired; i < wavelengths.size(); ++i) {
        if (gatherer.feed(wavelengths[i], 0.0)) {
            return;
        }
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM);
}

}  // namespace vesk::blocks
