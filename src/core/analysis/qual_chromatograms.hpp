// Chromatograms and searches across the spectra of a qualitative analysis: TIC and BPC from the
// stored per-spectrum values, extracted-ion chromatograms decoded in one pass for a whole batch
// of windows, and the spectrum nearest to a retention time.
//
// Which spectra have a caller's condition is decided by the bindings (it is the Python equality
// of the condition objects): every spectrum carries a class id (`spectrum_class`), and a request
// says per class whether it matches. Spectra without a retention time take part in nothing.
// A DAD analysis has no conditions: with no classes and no class ids every spectrum matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "io/reader.hpp"
#include "structure/index_entries.hpp"

namespace vesk::analysis {

// An inclusive window [min, max] of doubles, as ValueRange.contains_value tests it.
struct Window {
    double min = 0.0;
    double max = 0.0;
    [[nodiscard]] bool contains(double value) const { return min <= value && value <= max; }
};

// Whether spectrum `spectrum` has a class that `class_matches` accepts. Every spectrum matches
// when both spans are empty; a spectrum beyond `spectrum_class`, or a class beyond
// `class_matches`, matches nothing.
[[nodiscard]] bool has_class(std::span<const std::int32_t> spectrum_class,
                             std::span<const std::uint8_t> class_matches, std::size_t spectrum);

// ---- the XIC value of one spectrum over one m/z window, as a point {base x, summed intensity}

// The scan as the points are stored: a point below the window is passed over, the first point
// above it ends the scan, every point in between is summed in order; the base x is the x of the
// first point of the largest intensity (0.0 when none is summed).
[[nodiscard]] Point xic_scan(std::span<const Point> points, Window mz);

enum class StoredTrace : std::uint8_t { TotalIon, BasePeak };

// One point (index, retention time, TIC or base-peak intensity, base-peak m/z) per spectrum in
// index order that has a retention time, a matching class and, when `retention_time_range` is
// given, a retention time inside it. Values the file did not store count as 0.0.
[[nodiscard]] std::vector<SpectrumBasedPoint> stored_trace(
    std::span<const structure::SpectrumIndexEntry> spectra,
    std::span<const std::int32_t> spectrum_class, std::span<const std::uint8_t> class_matches,
    std::optional<Window> retention_time_range, StoredTrace which);

struct XicRequest {
    Window mz;
    std::optional<Window> retention_time;
    std::vector<std::uint8_t> class_matches;  // indexed by spectrum class
};

// One list per request, in request order. Each spectrum that has a retention time and that at
// least one request can use is decoded once (straight into a reused buffer); spectra no request
// can use are never read. Per request and spectrum the points are scanned in stored order: a
// point below the window is passed over, the first point above it ends the scan, and every point
// in between is summed; the base x is the x of the first point of the largest intensity (0.0
// when the window holds no point). The result for one request does not depend on the others.
// Which spectra are decoded: those with a retention time and a class some request matches,
// within the smallest window holding every request's retention-time window (no limit when a
// request has none; windows with a NaN bound hold nothing and are left out). Such a spectrum is
// decoded even when no single request then uses it, so a damaged one there still fails.
// Decoding errors end the call. The reader's cursor is left after the last decoded spectrum.
[[nodiscard]] std::vector<std::vector<SpectrumBasedPoint>> multiple_xic(
    io::Reader& reader, std::span<const structure::SpectrumIndexEntry> spectra,
    std::span<const std::int32_t> spectrum_class, std::span<const XicRequest> requests);

// The index of the spectrum with a retention time and a matching class (every spectrum matches
// when `class_matches` is empty and `spectrum_class` too) whose retention time is nearest to
// `retention_time`: strictly smaller distances only, from the largest finite double down, so
// the lowest index wins a tie and NaN or infinite targets find nothing. -1 when none counts.
[[nodiscard]] std::int64_t find_nearest_spectrum(
    std::span<const structure::SpectrumIndexEntry> spectra,
    std::span<const std::int32_t> spectrum_class, std::span<const std::uint8_t> class_matches,
    double retention_time);

}  // namespace vesk::analysis
