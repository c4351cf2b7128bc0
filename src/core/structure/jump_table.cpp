/*
 * Walks the skeleton of a file from its header to the measurement index block and keeps what it
 * finds in the struct. The version, read early, decides which later fields exist and where the
 * global jump table lies, so the reads must stay in this order. The digest check moves the reader
 * to another part of the file and returns it before the description's end marker is read. A
 * failure leaves by exception, with the fields read so far still set.
 */
#include "structure/jump_table.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "errors.hpp"
#include "format/enums.hpp"
#include "structure/md5_digest.hpp"

namespace vesk::structure {

namespace {

using format::VeskSymbol;

// Here `want_minor` is a minor of major 3, and a higher major passes whatever its minor. With 3
// wanted, 3.2 fails while 3.3 and 4.0 pass.
bool at_least(std::int64_t major, std::int64_t minor, std::int64_t want_minor) {
    return major > 3 || (major == 3 && minor >= want_minor);
}

}  // namespace

void JumpTable::read(format::TaggedReader& reader) {
    reader.confirm_vesk_symbol(VeskSymbol::START_OF_VESK);
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_VESK_DESCRIPTION);
    if (reader.read_string() != kHeaderText) {
        throw FormatError("Vesk header is not correct");
    }
    major_version = reader.read_mini_uint();
    minor_version = reader.read_mini_uint();
    revision_version = reader.read_uint16();
    // Refused before any version-dependent field is read: 3.6 passes, 3.7 and 4.0 do not. The
    // revision takes no part in the test.
    if (major_version > kCurrentMajor ||
        (major_version == kCurrentMajor && minor_version > kCurrentMinor)) {
        throw VersionError("Unsupported Version: " + std::to_string(major_version) + "." +
                           std::to_string(minor_version) + "." + std::to_string(revision_version) +
                           ". Please update Vesk API.");
    }
    // Must come before the conversion options are read, as their read asks the reader for the
    // version and throws when none is set.
    reader.set_version(major_version, minor_version, revision_version);
    version_handed_to_reader = true;

    const std::uint16_t option = reader.read_uint16();
    const bool from_3_3 = at_least(major_version, minor_version, 3);
    if (from_3_3) {
        major_lib_version = reader.read_mini_uint();
        minor_lib_version = reader.read_mini_uint();
        revision_lib_version = reader.read_uint16();
    }
    // Files before 3.1 have no user info bytes at all, which the digest check tells apart from
    // an empty run.
    std::optional<std::vector<std::uint8_t>> user_info_bytes;
    if (at_least(major_version, minor_version, 1)) {
        const std::uint16_t preserved_size = reader.read_uint16();
        const auto bytes = reader.get_bytes(preserved_size);
        // Kept as a copy, because the digest check hashes these bytes after the reader has moved
        // on.
        user_info_bytes.emplace(bytes.begin(), bytes.end());
    }
    if (from_3_3) {
        conversion_options = std::make_shared<VeskInternalConversionOptions>();
        conversion_options->read(reader);
    }
    // Bit 0 of the option word says that a digest follows. The digest covers the user info bytes,
    // so a file before 3.1 with this bit set is refused, while an empty run goes on to the check.
    if ((option & 1U) == 1U) {
        if (!user_info_bytes) {
            throw FormatError("File is corrupted");
        }
        check_digest(reader, *user_info_bytes);
    }
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_VESK_DESCRIPTION);

    // From 3.3 on the table is the last 20 bytes of the file, so a size of 1000 puts it at offset
    // 980. In earlier files it follows the description directly, and the cursor is already there.
    if (from_3_3) {
        jump_table_position = reader.file_channel_size() - kGlobalJumpTableSize;
        reader.set_buffer(*jump_table_position, kGlobalJumpTableWindow);
    }
    jump_table_position = reader.absolute_position();
    reader.confirm_vesk_symbol(VeskSymbol::GLOBAL_JUMP_TABLE);
    measurement_index_position = reader.read_int64();
    user_def_bytes_position = reader.read_int64();
    read_measurement_index(reader);
}

void JumpTable::check_digest(format::TaggedReader& reader,
                             const std::vector<std::uint8_t>& user_info_bytes) {
    (void)reader.read_uint16();  // a word the format reserves; any value is accepted
    const std::int64_t rawdata_start_pos = reader.read_mini_uint();
    const std::uint32_t rawdata_size = reader.read_uint32();
    const auto stored = reader.get_bytes(16);
    const std::vector<std::uint8_t> stored_hash(stored.begin(), stored.end());
    // Just past the stored digest, where the caller goes on reading; hashing moves the buffer, so
    // the place is saved first.
    const std::int64_t current_pos = reader.absolute_position();

    // The covered run is hashed a piece at a time as it is read: it may be up to 4 GiB long.
    reader.set_buffer(rawdata_start_pos, rawdata_size);
    Md5Digest digest;
    // The user info bytes go in before the raw data run; the other order would give another
    // digest.
    digest.update(user_info_bytes);
    reader.get_bytes_in_pieces(
        rawdata_size, [&digest](std::span<const std::uint8_t> piece) { digest.update(piece); });
    const Md5 hash = digest.finish();
    reader.set_buffer(current_pos);

    // A stored byte is the hash byte plus this sum, modulo 256: with a sum of 6, hash byte 254 is
    // stored as 4. The revision can be as large as 65535, so the sum is checked against the byte
    // range before it is used.
    const std::int64_t shift_value =
        kDigestShiftAddend + major_version + minor_version + revision_version;
    if (shift_value < 0 || shift_value > 255) {
        throw ByteValueError(shift_value);
    }
    bool matches = stored_hash.size() == hash.size();
    for (std::size_t i = 0; matches && i < hash.size(); ++i) {
        matches = static_cast<std::uint8_t>(hash[i] + shift_value) == stored_hash[i];
    }
    if (!matches) {
        throw FormatError("File is corrupted");
    }
    is_kwo_file = true;
}

void JumpTable::read_measurement_index(format::TaggedReader& reader) {
    reader.set_buffer(measurement_index_position.value_or(0));
    reader.confirm_vesk_symbol(VeskSymbol::BEGIN_OF_MEASUREMENT_INDEX_BLOCK);
    num_measurements = reader.read_uint16_or_32();
    // The count is read before this switch and the entries after it. The reset must come before
    // the two closing markers are read.
    reader.set_decompressed_buffer();
    // The count is not trusted for an allocation: a count beyond the block's entries ends at
    // the first entry that is not there.
    std::vector<MeasurementIndex> entries;
    for (std::uint32_t i = 0; i < *num_measurements; ++i) {
        MeasurementIndex entry;
        entry.read(reader);
        entries.push_back(std::move(entry));
    }
    // Assigned only when every entry has been read, so an exception in the loop leaves the earlier
    // list in place, although `num_measurements` is already set.
    measurement_index_list = std::move(entries);
    reader.reset_decompressed_buffer();
    reader.confirm_vesk_symbol(VeskSymbol::END_OF_MEASUREMENT_INDEX_BLOCK);
    reader.confirm_vesk_symbol(VeskSymbol::LIMIT_OF_VESK);
}

}  // namespace vesk::structure
