// The batch of extracted-ion chromatograms of a qualitative analysis: any number of m/z windows,
// each with its own conditions and retention-time window, served from one decoding of every
// spectrum that some window can use.
//
// Which spectra have a caller's condition is decided by the bindings, as for the other traces
// (qual_chromatograms.hpp): every spectrum carries a class id, and a request says per class
// whether it matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"
#include "io/byte_buffer.hpp"
#include "structure/indices.hpp"

namespace vesk::analysis {

struct XicRequest {
    Window mz;
    std::optional<Window> retention_time;
    std::vector<std::uint8_t> class_matches;  // indexed by spectrum class
};

// The batch in two steps. XicBatch decides, from the descriptions alone, which spectra are
// decoded, which requests each serves and so how many points each request's list gets; then it
// decodes the spectra in index order, a stretch at a time, and hands over their points request
// by request, each request's points of a stretch side by side. A caller can so build its lists
// at their final lengths, in long strides, without holding every point twice. The points and the
// spectra decoded are those of multiple_xic below.
class XicBatch {
  public:
    // Stretches of about this many values (2 MiB): each request gets a long stride of points
    // per stretch, which a caller appends to its list in one go, while the values stay in the
    // cache.
    static constexpr std::size_t kStretchValues = std::size_t{1} << 17;

    XicBatch(std::span<const structure::SpectrumIndex> spectra,
             std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests,
             std::size_t stretch_values = kStretchValues);
    ~XicBatch();
    XicBatch(const XicBatch&) = delete;
    XicBatch& operator=(const XicBatch&) = delete;
    XicBatch(XicBatch&&) noexcept;
    XicBatch& operator=(XicBatch&&) noexcept;

    [[nodiscard]] std::size_t request_count() const { return lengths_.size(); }
    // The number of points of request j's list.
    [[nodiscard]] std::size_t length(std::size_t j) const { return lengths_[j]; }

    // Consecutive spectra of a stretch served by the same requests: the `spectra` entries of
    // spectra() from first_spectrum on. The values of requests[k] for them, one per spectrum in
    // that order, are the `spectra` entries of values() from first_value + k * spectra on.
    struct Run {
        std::size_t first_spectrum;
        std::size_t spectra;
        std::size_t first_value;
        std::span<const std::uint32_t> requests;
    };

    // Decodes the next stretch of spectra (at least one, about stretch_values values in all)
    // and hands its points over as runs in spectrum order: the point of request j for a spectrum
    // is (spectrum's index, its retention time, the value's intensity, the value's x as base x),
    // and follows the points request j had in the stretches before. False, with no runs, once
    // every spectrum is decoded. Decoding errors end the batch.
    [[nodiscard]] bool decode_next(format::TaggedReader& reader);
    // The spectra of the stretch: their index and retention time (the two other values unused).
    [[nodiscard]] std::span<const SpectrumBasedChromatogramPoint> spectra() const {
        return spectra_;
    }
    // {base x, intensity} of each request's point for each spectrum.
    [[nodiscard]] std::span<const Point> values() const { return values_; }
    [[nodiscard]] std::span<const Run> runs() const { return runs_; }

  private:
    class Plan;
    std::unique_ptr<Plan> plan_;
    std::size_t stretch_values_;
    std::vector<std::size_t> lengths_;
    std::vector<SpectrumBasedChromatogramPoint> spectra_;
    // Every value is written before it is read.
    std::vector<Point, io::DefaultInitAllocator<Point>> values_;
    std::vector<Run> runs_;
};

// One list per request, in request order. Each spectrum that has a retention time and that at
// least one request can use is decoded once, into no point list; spectra no request can use are
// never read. Per request and spectrum the points are scanned in stored order: a point below the
// window is passed over, the first point above it ends the scan, and every point in between is
// summed; the base x is the x of the first point of the largest intensity (0.0 when the window
// holds no point). The result for one request does not depend on the others.
// Which spectra are decoded: those with a retention time and a class some request matches,
// within the smallest window holding every request's retention-time window (no limit when a
// request has none; windows with a NaN bound hold nothing and are left out). Such a spectrum is
// decoded even when no single request then uses it, so a damaged one there still fails.
// Decoding errors end the call. The reader's cursor is left after the last decoded spectrum.
//
// The cost follows the points plus the windows: the windows are sorted once, the requests of a
// spectrum are decided once for all spectra of the same class and retention-time region, and a
// spectrum is one sweep of its points against its windows.
[[nodiscard]] std::vector<std::vector<SpectrumBasedChromatogramPoint>> multiple_xic(
    format::TaggedReader& reader, std::span<const structure::SpectrumIndex> spectra,
    std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests);

}  // namespace vesk::analysis
