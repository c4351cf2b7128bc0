// The free key-value dictionary that measurement, function and spectrum descriptions carry:
// one string of records separated by U+241E, each record a key and a value separated by U+241F.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vesk::records {

class SupplementalProperties {
  public:
    using Entry = std::pair<std::string, std::string>;

    // Adds the records of one stored string (UTF-8). A record with no unit separator or with
    // more than one is dropped; a repeated key replaces the value and keeps its first place.
    void add_from_string(std::string_view text);
    // Sets one entry with the same replacement rule.
    void set(std::string key, std::string value);

    // In insertion order, as the Python dictionary keeps them.
    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] bool empty() const { return entries_.empty(); }

  private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> place_;
};

}  // namespace vesk::records
