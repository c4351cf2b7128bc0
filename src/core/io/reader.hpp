// The positioned, windowed cursor over one open Vesk file, and the readers of its tagged
// values. Everything the decoders and record readers take from a file goes through here.
//
// Window state: the buffer holds file bytes; buffer[i] is the file byte at origin + i.
// Block state: the buffer holds one decompressed Zstandard frame; the origin keeps its old
// value and the absolute position is no file offset until the block is closed.
//
// Positions are int64 and behave as the Python ints of the original design: the local
// position may run past the end of the buffer (a short read moves it by the full count) and
// may even become negative through a negative size, in which case byte look-ups and slices
// count from the buffer's end as Python indexing does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "format/enums.hpp"
#include "io/file_source.hpp"
#include "io/zstd_frame.hpp"

namespace vesk::io {

class Reader {
  public:
    static constexpr std::int64_t kDefaultBufferSize = 262144;
    // A repositioning inside the window needs more than this many bytes of the window left.
    static constexpr std::int64_t kMinimumWindowRest = 20;

    // Opens the file and loads the first window (the whole file when it is smaller than the
    // default window). Throws OsError / ClosedFileError as FileSource does.
    explicit Reader(FileSource source);

    // ---- state, as the binding exposes it
    [[nodiscard]] std::int64_t local_position() const { return local_position_; }
    [[nodiscard]] std::int64_t origin_of_local_position() const { return origin_; }
    [[nodiscard]] std::int64_t after_decompressed_position() const { return after_decompressed_; }
    [[nodiscard]] std::int64_t default_buffer_size() const { return kDefaultBufferSize; }
    [[nodiscard]] std::int64_t stream_length() const { return stream_length_; }
    [[nodiscard]] bool is_small_file() const { return is_small_file_; }
    [[nodiscard]] bool in_block() const { return in_block_; }
    // The window, or the decompressed block while one is open.
    [[nodiscard]] std::span<const std::uint8_t> buffer() const;
    [[nodiscard]] FileSource& source() { return source_; }

    // ---- format version (set once by the file header reader)
    void set_version(std::int64_t major, std::int64_t minor, std::int64_t revision);
    [[nodiscard]] std::optional<std::int64_t> major_version() const { return major_; }
    [[nodiscard]] std::optional<std::int64_t> minor_version() const { return minor_; }
    [[nodiscard]] std::optional<std::int64_t> revision_version() const { return revision_; }

    // ---- window and sub-buffers
    [[nodiscard]] std::int64_t absolute_position() const;
    [[nodiscard]] std::int64_t file_channel_size() const { return stream_length_; }
    void set_buffer(std::int64_t position, std::int64_t required_size = 0,
                    bool force_update_buffer = false);
    void ensure_buffer(std::int64_t required_size);
    // The next `size` bytes (fewer or none at the end of the data); the cursor moves by the
    // full count. The view is valid until the next reload, block change or set_buffer.
    [[nodiscard]] std::span<const std::uint8_t> get_bytes(std::int64_t size);
    void skip_bytes(std::int64_t size);
    // Reads a tagged int32 length n and n bytes of one Zstandard frame at the cursor and
    // opens its decompressed content as the buffer.
    void set_decompressed_buffer();
    // Closes the block and resumes the file right after its frame.
    void reset_decompressed_buffer();

    // ---- tagged scalar values and marker symbols
    // The byte at the cursor, not consumed; IndexError beyond the end of the buffer.
    [[nodiscard]] std::uint8_t peek_lead_byte() const;
    [[nodiscard]] format::VeskSymbol read_vesk_symbol();
    void confirm_vesk_symbol(format::VeskSymbol symbol);
    [[nodiscard]] bool is_tiny_uint() const;
    [[nodiscard]] bool read_bool();
    [[nodiscard]] std::int64_t read_tiny_uint();
    [[nodiscard]] std::int64_t read_mini_uint();
    [[nodiscard]] std::int16_t read_int16();
    [[nodiscard]] std::uint16_t read_uint16();
    [[nodiscard]] std::int32_t read_int32();
    [[nodiscard]] std::uint32_t read_uint32();
    [[nodiscard]] std::uint32_t read_uint16_or_32();
    [[nodiscard]] std::int64_t read_int64();
    [[nodiscard]] std::uint64_t read_uint64();
    [[nodiscard]] double read_single();  // float32 widened exactly
    [[nodiscard]] double read_double();

    // ---- strings, segmented arrays, date-times
    // The text as UTF-8 bytes, already validated for its codec (TextDecodeError otherwise).
    [[nodiscard]] std::string read_string();
    [[nodiscard]] std::vector<std::int32_t> read_int32_array();
    [[nodiscard]] std::vector<std::int64_t> read_int64_array();
    [[nodiscard]] std::vector<double> read_single_array();
    // The raw tick count of a date-time value (see format/datetime.hpp for its meaning).
    [[nodiscard]] std::uint64_t read_datetime_ticks();

    // ---- skipping
    void skip_object();
    void skip_collection();

    // ---- float32 array at the cursor (UnpackSizeError when fewer than 4 * size bytes remain)
    [[nodiscard]] std::vector<double> read_float_array(std::int64_t size);

    // Decompression context shared by every frame of this file.
    [[nodiscard]] ZstdDecompressor& decompressor() { return decompressor_; }

  private:
    [[nodiscard]] std::int64_t buffer_length() const;
    // buffer[start : start + size] with Python's slice rules (negative bounds count from the
    // end, out-of-range bounds are clamped).
    [[nodiscard]] std::span<const std::uint8_t> slice(std::int64_t start, std::int64_t size) const;
    // Makes the window the file bytes [position, position + size), fewer at the end of the
    // file; a negative size reads to the end. Sets the origin.
    void load_window(std::int64_t position, std::int64_t size);
    void leave_block();
    [[nodiscard]] std::int64_t read_twelve_bit();
    [[nodiscard]] std::span<const std::uint8_t> read_fixed(std::uint8_t lead, std::int64_t width,
                                                           const char* message);
    template <typename T, std::int64_t Width, typename Decode>
    [[nodiscard]] std::vector<T> read_segmented(std::uint8_t lead, Decode decode);

    FileSource source_;
    std::int64_t local_position_ = 0;
    std::int64_t origin_ = 0;
    std::int64_t after_decompressed_ = 0;
    std::int64_t stream_length_ = 0;
    bool is_small_file_ = false;
    bool in_block_ = false;
    // The window is window_[window_begin_, end): moving the window forward over bytes it
    // already holds only advances window_begin_, and the dead prefix is dropped once it is a
    // whole default window long, so resuming after every compressed block copies nothing.
    ByteBuffer window_;
    std::size_t window_begin_ = 0;
    std::vector<std::uint8_t> block_;
    std::vector<std::uint8_t> spare_block_;
    ZstdDecompressor decompressor_;
    std::optional<std::int64_t> major_;
    std::optional<std::int64_t> minor_;
    std::optional<std::int64_t> revision_;
};

}  // namespace vesk::io
