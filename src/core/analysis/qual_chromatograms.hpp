// Chromatograms and searches across the spectra of a qualitative analysis: TIC and BPC from the
// stored per-spectrum values, and the spectrum nearest to a retention time (the batch of
// extracted-ion chromatograms is multiple_xic.hpp).
//
// Which spectra have a caller's condition is decided by the bindings (it is the Python equality
// of the condition objects): every spectrum carries a class id (`spectrum_class`), and a request
// says per class whether it matches. Spectra without a retention time take part in nothing.
// A DAD analysis has no conditions: with no classes and no class ids every spectrum matches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "format/points.hpp"
#include "format/tagged_values.hpp"
#include "structure/indices.hpp"

namespace vesk::analysis {

// Whether spectrum `spectrum` has a class that `class_matches` accepts. Every spectrum matches
// when both spans are empty; a spectrum beyond `spectrum_class`, or a class beyond
// `class_matches`, matches nothing.
[[nodiscard]] bool has_class(std::span<const std::int32_t> spectrum_class,
                             std::span<const std::uint8_t> class_matches, std::size_t spectrum);

// What the traces and the nearest-spectrum search read of the spectra that have a retention
// time, gathered from the descriptions once: walking thousands of descriptions behind their
// pointers costs more than building the trace itself. The rows are grouped by class, each
// group in index order, so a trace of one class reads that class's rows alone.
class SpectrumTable {
  public:
    struct Row {
        std::uint32_t spectrum;       // position in the analysis, for its class
        std::int32_t spectrum_index;  // the description's index, the points' first value
        double retention_time;
        // Values the file did not store are 0.0.
        double total_ion;
        double base_peak_intensity;
        double base_peak_mz;
    };

    // `spectrum_class` as the analysis groups its spectra (empty: one class for all). Spectra
    // of no class (beyond `spectrum_class`, or of a negative class) have rows in no class.
    SpectrumTable(std::span<const structure::SpectrumIndex> spectra,
                  std::span<const std::int32_t> spectrum_class);

    [[nodiscard]] std::size_t class_count() const { return class_begin_.size() - 2; }
    // The rows of class `k` (none beyond the classes), in index order.
    [[nodiscard]] std::span<const Row> rows_of(std::size_t k) const {
        if (k >= class_count()) {
            return {};
        }
        return std::span<const Row>(rows_).subspan(class_begin_[k],
                                                   class_begin_[k + 1] - class_begin_[k]);
    }
    // The row of spectrum `spectrum`, or null when it has no retention time or no class.
    [[nodiscard]] const Row* row_of(std::size_t spectrum) const {
        return spectrum < row_of_.size() && row_of_[spectrum] != kNoRow ? &rows_[row_of_[spectrum]]
                                                                        : nullptr;
    }
    // Whether the spectra's classes are those the table was built on: one class for all.
    [[nodiscard]] bool one_class() const { return one_class_; }

  private:
    static constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();
    std::vector<Row> rows_;
    // Class k holds rows_[class_begin_[k], class_begin_[k + 1]); the rows of no class follow.
    std::vector<std::size_t> class_begin_;
    std::vector<std::uint32_t> row_of_;  // for each spectrum
    bool one_class_ = false;
};

enum class StoredTrace : std::uint8_t { TotalIon, BasePeak };

// One point (index, retention time, TIC or base-peak intensity, base-peak m/z) for each spectrum in
// index order that has a retention time, a matching class and, when `retention_time_range` is
// given, a retention time inside it. Values the file did not store count as 0.0.
// `spectrum_class` is the classes the table was built on (both empty for one class), except
// for the spectra listed in `moved`, which may have any class now.
[[nodiscard]] std::vector<SpectrumBasedChromatogramPoint> stored_trace(
    const SpectrumTable& table, std::span<const std::int32_t> spectrum_class,
    std::span<const std::uint8_t> class_matches, std::span<const std::int64_t> moved,
    std::optional<Window> retention_time_range, StoredTrace which);

// The spectra of a table that can ever be nearest (a finite retention time: any other gives no
// distance below the largest finite double), per class, sorted by (retention time, index).
class NearestIndex {
  public:
    explicit NearestIndex(const SpectrumTable& table);

    // The index of the spectrum with a retention time and a matching class (every spectrum
    // matches when `class_matches` is empty and `spectrum_class` too) whose retention time is
    // nearest to `retention_time`, as the walk over every spectrum finds it: strictly smaller
    // distances only, from the largest finite double down, so the lowest index wins a tie and
    // NaN or infinite targets find nothing; -1 when none counts. Found by a binary search in
    // each matching class. `spectrum_class` is the classes the index was built on (both empty
    // for one class), except for the spectra listed in `moved`, which may have any class now,
    // a class of the index or one beyond them.
    [[nodiscard]] std::int64_t find(std::span<const structure::SpectrumIndex> spectra,
                                    std::span<const std::int32_t> spectrum_class,
                                    std::span<const std::uint8_t> class_matches,
                                    std::span<const std::int64_t> moved,
                                    double retention_time) const;

  private:
    struct Key {
        double retention_time;
        std::int64_t spectrum;
    };
    std::vector<Key> keys_;
    std::vector<std::size_t> class_begin_;  // class k holds keys_[class_begin_[k], [k + 1])
    bool one_class_ = false;
};

}  // namespace vesk::analysis
