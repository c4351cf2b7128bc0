/*
 * Keeps key-value pairs in insertion order, with a hash index by key once there are many. Stored
 * text is split by add_from_string, which passes each well-formed record to set, where the
 * replacement rule lives. Storage is allocated by the first set, so a null held_ means no entries.
 */
#include "records/supplemental_properties.hpp"

namespace vesk::records {

namespace {

// U+241E SYMBOL FOR RECORD SEPARATOR and U+241F SYMBOL FOR UNIT SEPARATOR in UTF-8. UTF-8 is
// self-synchronising, so splitting the bytes at these sequences splits the text at the
// characters.
constexpr std::string_view kRecordSeparator = "\xE2\x90\x9E";
constexpr std::string_view kUnitSeparator = "\xE2\x90\x9F";

}  // namespace

const std::vector<SupplementalProperties::Entry> SupplementalProperties::kNoEntries;

// The index maps keys to positions in the vector, not to addresses, so a plain copy of it stays
// valid for the copied entries.
SupplementalProperties::SupplementalProperties(const SupplementalProperties& other) {
    if (other.held_) {
        held_ = std::make_unique<Held>();
        held_->entries = other.held_->entries;
        if (other.held_->places) {
            held_->places = std::make_unique<Places>(*other.held_->places);
        }
    }
}

SupplementalProperties& SupplementalProperties::operator=(const SupplementalProperties& other) {
    if (this != &other) {
        // The copy is complete before the move, so a failed allocation leaves this object
        // unchanged.
        SupplementalProperties copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void SupplementalProperties::set(std::string key, std::string value) {
    if (!held_) {
        held_ = std::make_unique<Held>();
    }
    std::vector<Entry>& entries = held_->entries;
    std::unique_ptr<Places>& places = held_->places;
    if (places) {
        const auto found = places->find(key);
        if (found != places->end()) {
            entries[found->second].second = std::move(value);
            return;
        }
    } else {
        for (Entry& e : entries) {
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        }
        // Reached when the key is new. With 16 entries held, the 17th key builds the index over
        // positions 0 to 15, and the block below adds position 16.
        if (entries.size() >= kSearchedInPlace) {
            places = std::make_unique<Places>();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                places->emplace(entries[i].first, i);
            }
        }
    }
    if (places) {
        // Must come before the append: entries.size() is still the new entry's position, and key
        // has not been moved from yet.
        places->emplace(key, entries.size());
    }
    entries.emplace_back(std::move(key), std::move(value));
}

void SupplementalProperties::add_from_string(std::string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(kRecordSeparator, start);
        const std::string_view record = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        const std::size_t unit = record.find(kUnitSeparator);
        // With ␟ as the unit separator, "a␟b" gives key "a" and value "b", "a␟" gives an empty
        // value, and "a" or "a␟b␟c" is dropped. Empty text is one record without a separator, so
        // it adds nothing.
        if (unit != std::string_view::npos &&
            record.find(kUnitSeparator, unit + kUnitSeparator.size()) == std::string_view::npos) {
            set(std::string(record.substr(0, unit)),
                std::string(record.substr(unit + kUnitSeparator.size())));
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + kRecordSeparator.size();
    }
}

}  // namespace vesk::records
