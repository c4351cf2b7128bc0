// The free key-value dictionary that measurement, function and spectrum descriptions carry:
// one string of records separated by U+241E, each record a key and a value separated by U+241F.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk::records {

class SupplementalProperties {
  public:
    using Entry = std::pair<std::string, std::string>;

    SupplementalProperties() = default;
    SupplementalProperties(const SupplementalProperties& other);
    SupplementalProperties& operator=(const SupplementalProperties& other);
    SupplementalProperties(SupplementalProperties&&) noexcept = default;
    SupplementalProperties& operator=(SupplementalProperties&&) noexcept = default;
    ~SupplementalProperties() = default;

    // Adds the records of one stored string (UTF-8). A record with no unit separator or with
    // more than one is dropped; a repeated key replaces the value and keeps its first place.
    void add_from_string(std::string_view text);
    // Sets one entry with the same replacement rule.
    void set(std::string key, std::string value);

    // In insertion order, as the Python dictionary keeps them.
    [[nodiscard]] const std::vector<Entry>& entries() const {
        return held_ ? held_->entries : kNoEntries;
    }
    [[nodiscard]] bool empty() const { return !held_ || held_->entries.empty(); }

  private:
    using Places = std::unordered_map<std::string, std::size_t>;
    // A key is looked for among the first entries themselves; beyond them through an index by
    // key, made then, so thousands of keys still read in linear time.
    static constexpr std::size_t kSearchedInPlace = 16;
    struct Held {
        std::vector<Entry> entries;
        std::unique_ptr<Places> places;  // once there are more than kSearchedInPlace entries
    };
    static const std::vector<Entry> kNoEntries;

    // Every spectrum carries one of these, mostly empty: the empty one is a null pointer, so
    // that thousands of descriptions stay small and are freed with one test each.
    std::unique_ptr<Held> held_;
};

}  // namespace vesk::records
