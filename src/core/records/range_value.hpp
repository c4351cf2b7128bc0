// The two bounds of a stored range as read, with the normalisation of the public ValueRange
// type, so record equality in the core agrees with ValueRange's own. The raw bounds are kept:
// ValueRange normalises its arguments itself, and normalising twice is not the same as once
// for equal bounds (-0.0 and 0.0) or a NaN bound.
#pragma once

namespace vesk::records {

struct RangeValue {
    double value1 = 0.0;
    double value2 = 0.0;

    [[nodiscard]] static RangeValue from_bounds(double first, double second) {
        return {first, second};
    }
    // One strict comparison: equal bounds and NaN take the second branch.
    [[nodiscard]] double min() const { return value1 < value2 ? value1 : value2; }
    [[nodiscard]] double max() const { return value1 < value2 ? value2 : value1; }
};

// ValueRange equality: `!=` on each bound, so a NaN bound makes a range unequal to itself.
[[nodiscard]] inline bool same_range(const RangeValue& a, const RangeValue& b) {
    return !(a.min() != b.min()) && !(a.max() != b.max());
}

}  // namespace vesk::records
