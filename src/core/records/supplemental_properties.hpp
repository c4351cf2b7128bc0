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
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

  private:
    using Places = std::unordered_map<std::string, std::size_t>;
    // A key is looked for among the first entries themselves; beyond them through an index by
    // key, made then, so thousands of keys still read in linear time. Every spectrum carries
    // one of these, mostly empty, so the empty one is kept small.
    static constexpr std::size_t kSearchedInPlace = 16;

    std::vector<Entry> entries_;
    std::unique_ptr<Places> places_;  // once there are more than kSearchedInPlace entries
};

}  // namespace vesk::records
