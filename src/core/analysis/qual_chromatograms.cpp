/*
 * Gathers the stored values of the spectra that have a retention time into rows grouped by class,
 * and answers trace and nearest-spectrum requests from those groups instead of going back to every
 * description. A SpectrumTable is built first; stored_trace reads its rows directly, while
 * NearestIndex copies the finite retention times out of it and sorts them per class. Both
 * structures keep the classes as they were at construction. Later class changes arrive with each
 * call as the current spectrum_class plus the moved list, and a spectrum whose class changed but
 * is not listed there is answered under its old class.
 */
#include "analysis/qual_chromatograms.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>

#include "blocks/window_sums.hpp"

namespace vesk::analysis {

bool has_class(std::span<const std::int32_t> spectrum_class,
               std::span<const std::uint8_t> class_matches, std::size_t spectrum) {
    // This test has to come before the range test below, which with no class ids would reject
    // every spectrum.
    if (class_matches.empty() && spectrum_class.empty()) {
        return true;
    }
    if (spectrum >= spectrum_class.size()) {
        return false;
    }
    const std::int32_t c = spectrum_class[spectrum];
    return c >= 0 && static_cast<std::size_t>(c) < class_matches.size() && class_matches[c] != 0;
}

// A stable counting sort: collect the rows in index order, count them per class, then place each
// at its class's next free slot. Stability is what keeps each class in index order. Every
// description pointer must be set, since it is dereferenced unchecked.
SpectrumTable::SpectrumTable(std::span<const structure::SpectrumIndex> spectra,
                             std::span<const std::int32_t> spectrum_class)
    : one_class_(spectrum_class.empty()) {
    // One pass over the descriptions, then the rows are placed by class.
    std::vector<Row> in_order;
    in_order.reserve(spectra.size());
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        const records::InternalSpectrumDescription& d = *spectra[i].spectrum_description;
        if (d.retention_time.has_value()) {
            in_order.push_back({static_cast<std::uint32_t>(i), static_cast<std::int32_t>(d.index),
                                *d.retention_time, d.current_total_ion.value_or(0.0),
                                d.base_peak_intensity.value_or(0.0), d.base_peak_mz.value_or(0.0)});
        }
    }
    // One more than the largest id, so ids 0 and 3 give four classes, of which 1 and 2 are empty
    // groups.
    std::size_t classes = one_class_ ? 1 : 0;
    for (const std::int32_t c : spectrum_class) {
        if (c >= 0) {
            classes = std::max(classes, static_cast<std::size_t>(c) + 1);
        }
    }
    const auto group_of = [&](std::uint32_t spectrum) -> std::size_t {
        if (one_class_) {
            return 0;
        }
        if (spectrum < spectrum_class.size() && spectrum_class[spectrum] >= 0) {
            return static_cast<std::size_t>(spectrum_class[spectrum]);
        }
        // The extra group after the last class collects the rows without a class.
        return classes;
    };
    // Counts are stored one slot late so that the running sum turns them into start offsets. With
    // two classes and rows of class 0, 1, 0 and none, the slots hold 0, 2, 1, 1 and then 0, 2, 3,
    // 4: class 0 is rows 0 to 1, class 1 is row 2, and the classless row is 3.
    class_begin_.assign(classes + 2, 0);
    for (const Row& r : in_order) {
        ++class_begin_[group_of(r.spectrum) + 1];
    }
    std::partial_sum(class_begin_.begin(), class_begin_.end(), class_begin_.begin());
    std::vector<std::size_t> next(class_begin_.begin(), class_begin_.end() - 1);
    rows_.resize(in_order.size());
    row_of_.assign(spectra.size(), kNoRow);
    for (const Row& r : in_order) {
        const std::size_t at = next[group_of(r.spectrum)]++;
        rows_[at] = r;
        // Classless rows are recorded too, so stored_trace can still reach a spectrum that was
        // given a class after the table was built.
        row_of_[r.spectrum] = static_cast<std::uint32_t>(at);
    }
}

std::vector<SpectrumBasedChromatogramPoint> stored_trace(
    const SpectrumTable& table, std::span<const std::int32_t> spectrum_class,
    std::span<const std::uint8_t> class_matches, std::span<const std::int64_t> moved,
    std::optional<Window> retention_time_range, StoredTrace which) {
    const bool total_ion = which == StoredTrace::TotalIon;
    std::vector<SpectrumBasedChromatogramPoint> res;
    const auto take = [&](const SpectrumTable::Row& r) {
        if (!retention_time_range || retention_time_range->contains(r.retention_time)) {
            res.push_back({r.spectrum_index, r.retention_time,
                           total_ion ? r.total_ion : r.base_peak_intensity, r.base_peak_mz});
        }
    };
    std::vector<std::size_t> matching;
    // An upper limit on the points: each one comes either from a row filed under a matching class
    // or from a moved spectrum.
    std::size_t bound = moved.size();
    for (std::size_t k = 0; k < table.class_count(); ++k) {
        const bool matches = table.one_class() ? spectrum_class.empty() && class_matches.empty()
                                               : k < class_matches.size() && class_matches[k] != 0;
        if (matches) {
            matching.push_back(k);
            bound += table.rows_of(k).size();
        }
    }
    // With a range the trace may be far shorter than the bound, so nothing is reserved for it.
    if (!retention_time_range) {
        res.reserve(bound);
    }
    // One group is already in index order and, with nothing moved, exact. Joining several groups
    // would give class order instead.
    if (moved.empty() && matching.size() <= 1) {
        for (const std::size_t k : matching) {
            for (const SpectrumTable::Row& r : table.rows_of(k)) {
                take(r);
            }
        }
        return res;
    }
    // Several classes, or spectra off their class: in index order over every spectrum.
    for (std::size_t i = 0; i < spectrum_class.size(); ++i) {
        const SpectrumTable::Row* r = table.row_of(i);
        if (r != nullptr && has_class(spectrum_class, class_matches, i)) {
            take(*r);
        }
    }
    return res;
}

}  // namespace vesk::analysis

namespace vesk::analysis {

NearestIndex::NearestIndex(const SpectrumTable& table) : one_class_(table.one_class()) {
    class_begin_.reserve(table.class_count() + 1);
    class_begin_.push_back(0);
    for (std::size_t k = 0; k < table.class_count(); ++k) {
        for (const SpectrumTable::Row& r : table.rows_of(k)) {
            // A NaN would also break the strict ordering that the sort and the binary search
            // depend on.
            if (std::isfinite(r.retention_time)) {
                keys_.push_back({r.retention_time, r.spectrum});
            }
        }
        // Only the keys just appended for this class are sorted; earlier classes stay in place.
        std::sort(keys_.begin() + static_cast<std::ptrdiff_t>(class_begin_.back()), keys_.end(),
                  [](const Key& a, const Key& b) {
                      return a.retention_time < b.retention_time ||
                             (a.retention_time == b.retention_time && a.spectrum < b.spectrum);
                  });
        class_begin_.push_back(keys_.size());
    }
}

// Each matching class offers its nearest keys, then the moved spectra are offered one by one from
// their descriptions. The order of offers does not matter, because offer keeps the smallest
// distance and, on a tie, the lowest index.
std::int64_t NearestIndex::find(std::span<const structure::SpectrumIndex> spectra,
                                std::span<const std::int32_t> spectrum_class,
                                std::span<const std::uint8_t> class_matches,
                                std::span<const std::int64_t> moved, double retention_time) const {
    // No finite retention time is at a distance below the largest finite double from a NaN or
    // infinite target, and the index holds only finite ones.
    if (!std::isfinite(retention_time)) {
        return -1;
    }
    // The walk keeps the first spectrum of the smallest distance below DBL_MAX: the smallest
    // (distance, index) among those.
    double best_diff = DBL_MAX;
    std::int64_t best = -1;
    const auto offer = [&](double diff, std::int64_t spectrum) {
        // A NaN distance fails both comparisons. The best >= 0 condition keeps a distance of
        // exactly DBL_MAX from being accepted as a tie before anything was found.
        if (diff < best_diff || (diff == best_diff && best >= 0 && spectrum < best)) {
            best_diff = diff;
            best = spectrum;
        }
    };
    const auto diff_of = [&](const Key& key) {
        return std::fabs(key.retention_time - retention_time);
    };
    // Without moved spectra the filing is current, so the lookup per key is skipped.
    const bool check_class = !moved.empty() && !one_class_;
    for (std::size_t k = 0; k + 1 < class_begin_.size(); ++k) {
        if (!one_class_ && !(k < class_matches.size() && class_matches[k] != 0)) {
            continue;
        }
        // A spectrum moved out of the class is still filed under it.
        const auto in_class = [&](const Key& key) {
            return !check_class || spectrum_class[static_cast<std::size_t>(key.spectrum)] ==
                                       static_cast<std::int32_t>(k);
        };
        const Key* first = keys_.data() + class_begin_[k];
        const Key* last = keys_.data() + class_begin_[k + 1];
        // The split is the first key at or above the target, so an exact match lies on the right.
        // For keys 1.0, 2.0, 4.0 and target 2.9 it is 4.0: the right distance is 1.1, the left
        // 0.9, and 2.0 is offered.
        const Key* split = std::partition_point(
            first, last, [&](const Key& key) { return key.retention_time < retention_time; });
        // Distances shrink towards the target on either side of it (rounding is monotonic), so
        // the smallest is at the nearest spectrum of the class on one side or the other.
        const Key* right = split;
        while (right != last && !in_class(*right)) {
            ++right;
        }
        const Key* left = split;  // one past the nearest on the left
        while (left != first && !in_class(*(left - 1))) {
            --left;
        }
        double diff = std::numeric_limits<double>::infinity();
        if (right != last) {
            diff = diff_of(*right);
        }
        if (left != first) {
            diff = std::min(diff, diff_of(*(left - 1)));
        }
        // Infinity remains when the class has no usable key or the subtraction overflows. An equal
        // distance must go on, since this class may hold a lower index.
        if (!(diff < DBL_MAX) || diff > best_diff) {
            continue;
        }
        // Rounding can give several retention times that same distance: they follow on
        // outwards, and the lowest index among them wins.
        for (const Key* it = right; it != last; ++it) {
            if (!in_class(*it)) {
                continue;
            }
            if (diff_of(*it) != diff) {
                break;
            }
            offer(diff, it->spectrum);
        }
        // Walking left meets equal retention times from the highest index down, so the whole run
        // has to be offered to reach the lowest.
        for (const Key* it = left; it != first; --it) {
            const Key& key = *(it - 1);
            if (!in_class(key)) {
                continue;
            }
            if (diff_of(key) != diff) {
                break;
            }
            offer(diff, key.spectrum);
        }
    }
    // These may be filed under another class or none, where the search above misses them. One
    // already offered there changes nothing when offered again.
    for (const std::int64_t i : moved) {
        if (i < 0 || static_cast<std::size_t>(i) >= spectra.size() ||
            !has_class(spectrum_class, class_matches, static_cast<std::size_t>(i))) {
            continue;
        }
        const std::optional<double>& rt =
            spectra[static_cast<std::size_t>(i)].spectrum_description->retention_time;
        if (rt.has_value()) {
            offer(std::fabs(*rt - retention_time), i);
        }
    }
    return best;
}

}  // namespace vesk::analysis
