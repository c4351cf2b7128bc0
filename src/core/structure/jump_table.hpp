// The skeleton of a Vesk file, read once when it is opened: start symbol, header text, format
// version (handed to the reader), converter version, user info bytes, conversion options, the
// optional digest check, the global jump table and the measurement index block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "format/tagged_values.hpp"
#include "structure/indices.hpp"
#include "structure/vesk_internal_conversion_options.hpp"

namespace vesk::structure {

inline constexpr const char* kHeaderText = "#!Vesk@QEP;";

struct JumpTable {
    // The newest format this library reads.
    static constexpr std::int64_t kCurrentMajor = 3;
    static constexpr std::int64_t kCurrentMinor = 6;
    // Added with the three version numbers to the digest's bytes. Writers of files with a
    // digest use the same constant.
    static constexpr std::int64_t kDigestShiftAddend = 0;
    // The global jump table: symbol (2) + two int64 (9 each).
    static constexpr std::int64_t kGlobalJumpTableSize = 20;
    static constexpr std::int64_t kGlobalJumpTableWindow = 64;

    std::int64_t major_version = 0;
    std::int64_t minor_version = 0;
    std::int64_t revision_version = 0;
    std::int64_t major_lib_version = 0;
    std::int64_t minor_lib_version = 0;
    std::int64_t revision_lib_version = 0;
    bool is_kwo_file = false;
    // True once the read handed the format version to the reader.
    bool version_handed_to_reader = false;
    std::shared_ptr<VeskInternalConversionOptions> conversion_options;  // format 3.3 and later
    std::optional<std::int64_t> jump_table_position;
    std::optional<std::int64_t> measurement_index_position;
    std::optional<std::int64_t> user_def_bytes_position;
    std::optional<std::uint32_t> num_measurements;
    std::optional<std::vector<MeasurementIndex>> measurement_index_list;

    // Reads everything from the reader's cursor (offset 0 of the file).
    void read(format::TaggedReader& reader);
    // Reads the measurement index block at `measurement_index_position`.
    void read_measurement_index(format::TaggedReader& reader);

  private:
    void check_digest(format::TaggedReader& reader,
                      const std::vector<std::uint8_t>& user_info_bytes);
};

}  // namespace vesk::structure
