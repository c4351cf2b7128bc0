// Which spectra of a qualitative analysis have a caller's acquisition condition.
//
// The core groups the spectra into classes of equal conditions and takes, per request, one
// flag per class. Deciding a flag is the Python equality of the linked condition with the
// caller's; when both are our own conditions without a made additional list it is the core's
// comparison of their values, with no Python call at all. A spectrum whose link was replaced, or
// whose own condition object's additional list was made, stands in a class of its own that is
// decided on its actual object.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "analysis/acquisition_condition.hpp"
#include "analysis/qual_chromatograms.hpp"
#include "structure/indices.hpp"
#include "vesk_data_access/qual/conditions.hpp"

namespace vesk::bindings::qual {

namespace py = pybind11;

class ConditionClasses {
  public:
    // `base_classes` are the classes `table` was built on, the analysis's grouping.
    ConditionClasses(std::span<const structure::SpectrumIndex> spectra,
                     const analysis::SpectrumTable& table,
                     std::span<const std::int32_t> base_classes)
        : spectra_(spectra), table_(&table), base_(base_classes), classes_(base_classes) {}
    // `classes_` may view `owned_`: moving keeps the buffer, copying would not.
    ConditionClasses(const ConditionClasses&) = delete;
    ConditionClasses& operator=(const ConditionClasses&) = delete;
    ConditionClasses(ConditionClasses&&) = default;
    ConditionClasses& operator=(ConditionClasses&&) = default;
    ~ConditionClasses() = default;

    // Per class: the core value when the core may decide it (else null), and the object
    // compared in Python (null for a class value of no object yet: a stand-in is made when
    // first needed).
    std::vector<const analysis::AcquisitionCondition*> values;
    std::vector<py::object> objects;
    PyTypeObject* condition_type = nullptr;

    [[nodiscard]] std::size_t size() const { return values.size(); }
    [[nodiscard]] std::span<const std::int32_t> spectrum_class() const { return classes_; }
    // The spectra whose class is not their base class.
    [[nodiscard]] std::span<const std::int64_t> moved() const { return moved_; }

    void reserve(std::size_t classes) {
        values.reserve(classes);
        objects.reserve(classes);
    }
    void add(const analysis::AcquisitionCondition* value, py::object object) {
        values.push_back(value);
        objects.push_back(std::move(object));
    }
    // Spectrum `spectrum` leaves its base class for class `k` (one beyond the base classes).
    void move(std::size_t spectrum, std::int32_t k) {
        if (owned_.empty()) {
            owned_.assign(base_.begin(), base_.end());
        }
        owned_[spectrum] = k;
        classes_ = owned_;
        moved_.push_back(static_cast<std::int64_t>(spectrum));
    }

    const py::object& object(std::size_t k) {
        if (!objects[k]) {
            objects[k] = py::cast(
                make_condition(std::make_shared<analysis::AcquisitionCondition>(*values[k])));
        }
        return objects[k];
    }

    // Only a class holding a spectrum with a retention time is ever compared in Python, as
    // only such spectra are compared at all.
    bool used(std::size_t k) {
        if (used_.empty()) {
            std::vector<std::size_t> timed(size());
            for (std::size_t j = 0; j < size(); ++j) {
                timed[j] = table_->rows_of(j).size();
            }
            for (const std::int64_t i : moved_) {
                const auto s = static_cast<std::size_t>(i);
                if (spectra_[s].spectrum_description->retention_time) {
                    --timed[static_cast<std::size_t>(base_[s])];
                    ++timed[static_cast<std::size_t>(classes_[s])];
                }
            }
            used_.resize(size());
            for (std::size_t j = 0; j < size(); ++j) {
                used_[j] = timed[j] != 0 ? 1 : 0;
            }
        }
        return used_[k] != 0;
    }

    // A class decided by the core: a condition compared with itself has its additional
    // conditions equal by identity.
    [[nodiscard]] bool core_equal(std::size_t k, const AcquisitionConditionHandle& plain,
                                  const py::object& condition) const {
        return objects[k].ptr() == condition.ptr() ? equal_to_itself(plain)
                                                   : analysis::equal(*values[k], *plain.core);
    }

    // Per class: `linked == condition`.
    [[nodiscard]] std::vector<std::uint8_t> equal_to(const py::object& condition) {
        std::vector<std::uint8_t> out(size(), 0);
        const AcquisitionConditionHandle* plain = plain_condition(condition, condition_type);
        for (std::size_t k = 0; k < size(); ++k) {
            if (values[k] != nullptr && plain != nullptr) {
                out[k] = core_equal(k, *plain, condition);
            } else if (used(k)) {
                out[k] = truth(PyObject_RichCompare(object(k).ptr(), condition.ptr(), Py_EQ));
            }
        }
        return out;
    }

    // Per option condition and class: the linked condition is in the set of the options'
    // conditions and `option_condition != linked` is false.
    [[nodiscard]] std::vector<std::vector<std::uint8_t>> served_by(
        const std::vector<py::object>& conditions, const py::object& condition_set) {
        std::vector<std::int8_t> in_set(size(), -1);
        std::vector<std::vector<std::uint8_t>> out;
        out.reserve(conditions.size());
        for (const py::object& condition : conditions) {
            std::vector<std::uint8_t> matches(size(), 0);
            const AcquisitionConditionHandle* plain = plain_condition(condition, condition_type);
            for (std::size_t k = 0; k < size(); ++k) {
                if (values[k] != nullptr && plain != nullptr) {
                    // Equal conditions of ours hash alike, so the set holds this one.
                    matches[k] = core_equal(k, *plain, condition);
                    continue;
                }
                if (!used(k)) {
                    continue;
                }
                if (in_set[k] < 0) {
                    const int found = PySet_Contains(condition_set.ptr(), object(k).ptr());
                    if (found < 0) {
                        throw py::error_already_set();
                    }
                    in_set[k] = static_cast<std::int8_t>(found);
                }
                matches[k] = in_set[k] != 0 && !differ(condition, object(k));
            }
            out.push_back(std::move(matches));
        }
        return out;
    }

  private:
    std::span<const structure::SpectrumIndex> spectra_;
    const analysis::SpectrumTable* table_;
    std::span<const std::int32_t> base_;
    std::span<const std::int32_t> classes_;
    std::vector<std::int32_t> owned_;
    std::vector<std::int64_t> moved_;
    std::vector<std::uint8_t> used_;
};

}  // namespace vesk::bindings::qual
