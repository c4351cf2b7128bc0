#include "analysis/multiple_xic.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "blocks/window_sums.hpp"
#include "io/block_start.hpp"

namespace vesk::analysis {

namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// The smallest window holding every request's window, or nothing when a request takes every
// retention time. A window with a NaN bound holds nothing and widens nothing.
std::optional<Window> prefilter_window(std::span<const XicRequest> requests) {
    Window all{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (const XicRequest& r : requests) {
        if (!r.retention_time.has_value()) {
            return std::nullopt;
        }
        const Window& w = *r.retention_time;
        if (std::isnan(w.min) || std::isnan(w.max)) {
            continue;
        }
        all.min = std::min(all.min, w.min);
        all.max = std::max(all.max, w.max);
    }
    return all;
}

// Which requests' retention-time windows hold a time changes only at their bounds. With the
// bounds that are no NaN sorted, b_0 < ... < b_(m-1), a time lies in one of 2m + 1 regions:
// 2p strictly between b_(p-1) and b_p (below b_0 for p = 0, above the last for p = m), 2p + 1
// at b_p. Every window holds all times of a region or none of them; a NaN time is held by no
// window, as the times below b_0 are, and belongs to region 0.
class TimeRegions {
  public:
    explicit TimeRegions(std::span<const XicRequest> requests) {
        for (const XicRequest& r : requests) {
            if (r.retention_time.has_value()) {
                for (const double bound : {r.retention_time->min, r.retention_time->max}) {
                    if (!std::isnan(bound)) {
                        bounds_.push_back(bound);
                    }
                }
            }
        }
        std::sort(bounds_.begin(), bounds_.end());
        bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    }

    [[nodiscard]] std::uint32_t of(double time) const {
        if (bounds_.empty()) {
            return 0;
        }
        const auto p = static_cast<std::size_t>(
            std::lower_bound(bounds_.begin(), bounds_.end(), time) - bounds_.begin());
        const bool at_bound = p < bounds_.size() && bounds_[p] == time;
        return static_cast<std::uint32_t>(2 * p + (at_bound ? 1 : 0));
    }

  private:
    std::vector<double> bounds_;
};

// The requests that serve the spectra of one class in one retention-time region, as windows
// sorted for the sweep (their ids are the requests' indices), and how many spectra they serve.
struct Selection {
    blocks::SortedWindows windows;
    std::size_t spectra = 0;
};

// Which requests serve which spectrum, decided once per class and region rather than per
// spectrum and request.
class RequestPlan {
  public:
    RequestPlan(std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests)
        : spectrum_class_(spectrum_class), requests_(requests), regions_(requests) {
        mz_.reserve(requests.size());
        std::size_t classes = spectrum_class.empty() ? 1 : 0;
        for (const XicRequest& r : requests) {
            mz_.push_back(r.mz);
            if (!spectrum_class.empty()) {
                // A class beyond every request's flags matches none of them.
                classes = std::max(classes, r.class_matches.size());
            }
        }
        order_ = blocks::SortedWindows::order_of(mz_);
        classes_.resize(classes);
    }

    // The selection serving spectrum `spectrum` at retention time `time`, or kNone when no
    // request's condition selects the spectrum (a selection may hold no request: the spectrum
    // is selected, but no request's retention-time window holds it).
    [[nodiscard]] std::uint32_t selection_of(std::size_t spectrum, double time) {
        const std::size_t c = class_of(spectrum);
        if (c >= classes_.size()) {
            return kNone;
        }
        ClassRequests& cr = classes_[c];
        if (!cr.built) {
            build(c);
        }
        if (cr.requests.empty()) {
            return kNone;
        }
        const std::uint32_t region = regions_.of(time);
        if (region != cr.last_region) {
            const std::uint64_t key = (static_cast<std::uint64_t>(c) << 32) | region;
            const auto [it, added] =
                selection_at_.try_emplace(key, static_cast<std::uint32_t>(selections_.size()));
            if (added) {
                std::vector<std::uint32_t> ids;
                for (const std::uint32_t j : cr.requests) {
                    const std::optional<Window>& rt = requests_[j].retention_time;
                    if (!rt.has_value() || rt->contains(time)) {
                        ids.push_back(j);
                    }
                }
                selections_.push_back(Selection{blocks::SortedWindows(mz_, ids), 0});
            }
            cr.last_region = region;
            cr.last_selection = it->second;
        }
        return cr.last_selection;
    }

    [[nodiscard]] Selection& selection(std::uint32_t s) { return selections_[s]; }
    [[nodiscard]] const std::vector<Selection>& selections() const { return selections_; }

  private:
    // The requests that select the spectra of one class, in window order.
    struct ClassRequests {
        bool built = false;
        std::vector<std::uint32_t> requests;
        std::uint32_t last_region = kNone;
        std::uint32_t last_selection = kNone;
    };

    // The class of a spectrum, as has_class decides it; beyond the classes when none can match.
    [[nodiscard]] std::size_t class_of(std::size_t spectrum) const {
        if (spectrum_class_.empty()) {
            return 0;
        }
        if (spectrum >= spectrum_class_.size() || spectrum_class_[spectrum] < 0) {
            return classes_.size();
        }
        return static_cast<std::size_t>(spectrum_class_[spectrum]);
    }

    void build(std::size_t c) {
        ClassRequests& cr = classes_[c];
        for (const std::uint32_t j : order_) {
            const std::vector<std::uint8_t>& matches = requests_[j].class_matches;
            const bool selects =
                spectrum_class_.empty() ? matches.empty() : c < matches.size() && matches[c] != 0;
            if (selects) {
                cr.requests.push_back(j);
            }
        }
        cr.built = true;
    }

    std::span<const std::int32_t> spectrum_class_;
    std::span<const XicRequest> requests_;
    TimeRegions regions_;
    std::vector<Window> mz_;              // the requests' m/z windows
    std::vector<std::uint32_t> order_;    // the requests by lower m/z bound
    std::vector<ClassRequests> classes_;  // built when a spectrum of the class first comes
    std::vector<Selection> selections_;
    std::unordered_map<std::uint64_t, std::uint32_t> selection_at_;  // (class, region)
};

// Spectra whose values are decoded side by side, then turned into their columns in one go,
// while they are still in the first-level cache.
constexpr std::size_t kGroup = 16;

// `in` holds `rows` (at most kGroup) rows of `width` values; value k of row r goes to
// out[k * stride + r]. Done in squares of kGroup values a side, whose lines stay in the
// first-level cache.
void transpose(const Point* in, std::size_t rows, std::size_t width, Point* out,
               std::size_t stride) {
    for (std::size_t k0 = 0; k0 < width; k0 += kGroup) {
        const std::size_t k1 = std::min(width, k0 + kGroup);
        for (std::size_t r = 0; r < rows; ++r) {
            for (std::size_t k = k0; k < k1; ++k) {
                out[k * stride + r] = in[r * width + k];
            }
        }
    }
}

}  // namespace

class XicBatch::Plan {
  public:
    Plan(std::span<const structure::SpectrumIndex> spectra,
         std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests)
        : spectra_(spectra), requests_(spectrum_class, requests) {
        const std::optional<Window> prefilter = prefilter_window(requests);
        for (std::size_t i = 0; i < spectra.size(); ++i) {
            const std::optional<double>& rt = spectra[i].spectrum_description->retention_time;
            if (!rt.has_value() || (prefilter && !prefilter->contains(*rt))) {
                continue;
            }
            const std::uint32_t s = requests_.selection_of(i, *rt);
            if (s != kNone) {
                decodes_.push_back({i, s});
                ++requests_.selection(s).spectra;
            }
        }
    }

    // The number of points of every request's list.
    [[nodiscard]] std::vector<std::size_t> lengths(std::size_t request_count) const {
        std::vector<std::size_t> res(request_count, 0);
        for (const Selection& s : requests_.selections()) {
            for (std::size_t k = 0; k < s.windows.size(); ++k) {
                res[s.windows.id(k)] += s.spectra;
            }
        }
        return res;
    }

    [[nodiscard]] bool done() const { return next_ == decodes_.size(); }

    // Decodes the next spectra, at least one and about `points` values in all: which ones,
    // and so where each value goes, is settled before decoding.
    void decode_stretch(format::TaggedReader& reader, std::size_t points,
                        std::vector<SpectrumBasedChromatogramPoint>& spectra,
                        std::vector<Point, io::DefaultInitAllocator<Point>>& values,
                        std::vector<XicBatch::Run>& runs) {
        std::size_t count = 0;
        std::size_t last = next_;
        std::uint32_t run_selection = kNone;
        do {
            const std::uint32_t s = decodes_[last].selection;
            const blocks::SortedWindows& windows = requests_.selection(s).windows;
            if (s != run_selection) {
                runs.push_back(XicBatch::Run{last - next_, 0, 0, windows.ids()});
                run_selection = s;
            }
            ++runs.back().spectra;
            count += windows.size();
            ++last;
        } while (last < decodes_.size() && count < points);
        std::size_t first_value = 0;
        for (XicBatch::Run& run : runs) {
            run.first_value = first_value;
            first_value += run.spectra * run.requests.size();
        }
        // Each spectrum's values are written side by side as it is decoded, and every few
        // spectra turned request by request: written in their final places at once, a
        // spectrum's values would each land on a cache line of their own.
        values.resize(count);
        for (const XicBatch::Run& run : runs) {
            const blocks::SortedWindows& windows =
                requests_.selection(decodes_[next_].selection).windows;
            const std::size_t width = windows.size();
            by_spectrum_.resize(kGroup * width);
            for (std::size_t r0 = 0; r0 < run.spectra; r0 += kGroup) {
                const std::size_t rows = std::min(kGroup, run.spectra - r0);
                for (std::size_t r = 0; r < rows; ++r, ++next_) {
                    const Decode& decode = decodes_[next_];
                    const records::InternalSpectrumDescription& d =
                        *spectra_[decode.spectrum].spectrum_description;
                    // Read whole even when no window is left for it, so a damaged spectrum
                    // fails the call as its decoding does.
                    io::move_to_block(reader, spectra_[decode.spectrum].position, "Spectrum");
                    sink_.start(windows);
                    blocks::sum_windows(reader, sink_);
                    sink_.drain(by_spectrum_.data() + r * width);
                    spectra.push_back(SpectrumBasedChromatogramPoint{
                        static_cast<std::int32_t>(d.index), *d.retention_time, 0, 0});
                }
                transpose(by_spectrum_.data(), rows, width, values.data() + run.first_value + r0,
                          run.spectra);
            }
        }
    }

  private:
    struct Decode {
        std::size_t spectrum;
        std::uint32_t selection;
    };

    std::span<const structure::SpectrumIndex> spectra_;
    RequestPlan requests_;
    std::vector<Decode> decodes_;  // in index order
    std::size_t next_ = 0;
    blocks::WindowSumSink sink_;
    std::vector<Point, io::DefaultInitAllocator<Point>> by_spectrum_;  // a group's values
};

XicBatch::XicBatch(std::span<const structure::SpectrumIndex> spectra,
                   std::span<const std::int32_t> spectrum_class,
                   std::span<const XicRequest> requests, std::size_t stretch_values)
    : plan_(std::make_unique<Plan>(spectra, spectrum_class, requests)),
      stretch_values_(stretch_values),
      lengths_(plan_->lengths(requests.size())) {}

XicBatch::~XicBatch() = default;
XicBatch::XicBatch(XicBatch&&) noexcept = default;
XicBatch& XicBatch::operator=(XicBatch&&) noexcept = default;

bool XicBatch::decode_next(format::TaggedReader& reader) {
    spectra_.clear();
    values_.clear();
    runs_.clear();
    if (plan_->done()) {
        return false;
    }
    plan_->decode_stretch(reader, stretch_values_, spectra_, values_, runs_);
    return true;
}

std::vector<std::vector<SpectrumBasedChromatogramPoint>> multiple_xic(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests) {
    XicBatch batch(spectra, spectrum_class, requests);
    std::vector<std::vector<SpectrumBasedChromatogramPoint>> res(requests.size());
    for (std::size_t j = 0; j < res.size(); ++j) {
        res[j].reserve(batch.length(j));
    }
    while (batch.decode_next(reader)) {
        for (const XicBatch::Run& run : batch.runs()) {
            for (std::size_t k = 0; k < run.requests.size(); ++k) {
                const Point* values = batch.values().data() + run.first_value + k * run.spectra;
                for (std::size_t r = 0; r < run.spectra; ++r) {
                    const SpectrumBasedChromatogramPoint& s =
                        batch.spectra()[run.first_spectrum + r];
                    res[run.requests[k]].push_back(SpectrumBasedChromatogramPoint{
                        s.spectrum_index, s.retention_time, values[r].intensity, values[r].x});
                }
            }
        }
    }
    return res;
}

}  // namespace vesk::analysis
