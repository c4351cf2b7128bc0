/*
 * Sorts m/z windows by lower bound into the flat arrays that WindowSumSink sweeps, and feeds that
 * sink one spectrum block, segment by segment.
 */
#include "blocks/window_sums.hpp"

#include <algorithm>

#include "blocks/spectrum.hpp"

namespace vesk::blocks {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

double lower_of(const Window& w) {
    return std::isnan(w.min) ? -kInf : w.min;
}

double upper_of(const Window& w) {
    return std::isnan(w.max) ? kInf : w.max;
}

}  // namespace

SortedWindows::SortedWindows(std::span<const Window> windows, std::span<const std::uint32_t> ids)
    : ids_(ids.begin(), ids.end()) {
    lower_.reserve(ids.size() + 1);
    upper_.reserve(ids.size());
    for (const std::uint32_t id : ids) {
        lower_.push_back(lower_of(windows[id]));
        upper_.push_back(upper_of(windows[id]));
    }
    // The sink's passed_over() reads lower_[next_] without checking next_ against the window
    // count; this entry keeps that read in bounds, even with no windows.
    lower_.push_back(kInf);
}

std::vector<std::uint32_t> SortedWindows::order_of(std::span<const Window> windows) {
    std::vector<std::uint32_t> order(windows.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = static_cast<std::uint32_t>(k);
    }
    // NaN bounds compare as -inf, which keeps the ordering consistent: lower bounds 5, NaN, 5, 2
    // give 1, 3, 0, 2.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return lower_of(windows[a]) < lower_of(windows[b]);
    });
    return order;
}

// Neither starts nor drains the sink: the caller runs start() before and drain() after.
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
