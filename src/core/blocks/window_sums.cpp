#include "blocks/window_sums.hpp"

#include "blocks/spectrum.hpp"

namespace vesk::blocks {

void sum_windows(format::TaggedReader& reader, WindowSumSink& sink) {
    using format::VeskSymbol;
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_SPECTRUM);
    const std::int64_t loop = reader.read_tiny_uint();
    for (std::int64_t i = 0; i < loop; ++i) {
        (void)read_spectrum_segment(reader, reader.read_vesk_symbol(), sink);
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_SPECTRUM);
}

}  // namespace vesk::blocks
