// The positioned, windowed cursor over the bytes of one Vesk file, read through a ByteSource
// (a file, or bytes in memory). Everything the decoders and record readers take from a file
// goes through here; the tagged values of the format are read on top of it
// (format/tagged_values.hpp).
//
// Window state: the buffer holds source bytes; buffer[i] is the byte at origin + i.
// Block state: the buffer holds one decompressed Zstandard frame; the origin keeps its old
// value and the absolute position is no file offset until the block is closed.
//
// Positions are int64 and behave as the Python ints of the original design: the local
// position may run past the end of the buffer (a short read moves it by the full count) and
// may even become negative through a negative size, in which case byte look-ups and slices
// count from the buffer's end as Python indexing does.
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "errors.hpp"
#include "format/tagged_values.hpp"
#include "io/byte_buffer.hpp"
#include "io/byte_source.hpp"
#include "io/saturating.hpp"
#include "io/zstd_frame.hpp"

namespace vesk::io {

class Reader : public format::TaggedValues {
  public:
    static constexpr std::int64_t kDefaultBufferSize = 262144;
    // A repositioning inside the window needs more than this many bytes of the window left.
    static constexpr std::int64_t kMinimumWindowRest = 20;

    // Opens the source and loads the first window (all of it when it is smaller than the
    // default window). Throws OsError / ClosedFileError as the source does.
    explicit Reader(std::unique_ptr<ByteSource> source);
    template <std::derived_from<ByteSource> Source>
    explicit Reader(Source source) : Reader(std::make_unique<Source>(std::move(source))) {}

    // ---- state, as the binding exposes it
    [[nodiscard]] std::int64_t local_position() const { return local_position_; }
    [[nodiscard]] std::int64_t origin_of_local_position() const { return origin_; }
    // The binding publishes it under the name's original spelling, after_decompressd_position.
    [[nodiscard]] std::int64_t after_decompressed_position() const { return after_decompressed_; }
    [[nodiscard]] std::int64_t default_buffer_size() const { return kDefaultBufferSize; }
    [[nodiscard]] std::int64_t stream_length() const { return stream_length_; }
    [[nodiscard]] bool is_small_file() const { return is_small_file_; }
    [[nodiscard]] bool in_block() const { return in_block_; }
    // The window, or the decompressed block while one is open.
    [[nodiscard]] std::span<const std::uint8_t> buffer() const {
        return in_block_ ? std::span<const std::uint8_t>(block_)
                         : std::span<const std::uint8_t>(window_).subspan(window_begin_);
    }
    [[nodiscard]] ByteSource& source() { return *source_; }

    // ---- format version (set once by the file header reader)
    void set_version(std::int64_t major, std::int64_t minor, std::int64_t revision);
    [[nodiscard]] std::optional<std::int64_t> major_version() const { return major_; }
    [[nodiscard]] std::optional<std::int64_t> minor_version() const { return minor_; }
    [[nodiscard]] std::optional<std::int64_t> revision_version() const { return revision_; }

    // ---- window and sub-buffers
    [[nodiscard]] std::int64_t absolute_position() const {
        return add_sat(origin_, local_position_);
    }
    [[nodiscard]] std::int64_t file_channel_size() const { return stream_length_; }
    void set_buffer(std::int64_t position, std::int64_t required_size = 0,
                    bool force_update_buffer = false);
    // Makes sure the next `required_size` bytes are in the window, reloading it from the
    // cursor when they are not (never in a small file's whole-file window or a block).
    void ensure_buffer(std::int64_t required_size) {
        if (!is_small_file_ && !in_block_ &&
            buffer_length() < add_sat(local_position_, required_size)) {
            reload(required_size);
        }
    }
    // The next `size` bytes (fewer or none at the end of the data); the cursor moves by the
    // full count. The view is valid until the next reload, block change or set_buffer.
    [[nodiscard]] std::span<const std::uint8_t> get_bytes(std::int64_t size) {
        ensure_buffer(size);
        const std::span<const std::uint8_t> result = slice(local_position_, size);
        advance(size);
        return result;
    }
    void skip_bytes(std::int64_t size) {
        if (size != 0) {
            ensure_buffer(size);
            advance(size);
        }
    }
    // Moves the cursor by `size` without loading anything: past bytes already looked at.
    void advance(std::int64_t size) { local_position_ = add_sat(local_position_, size); }
    // The byte at the cursor, not consumed; IndexError beyond the end of the buffer.
    [[nodiscard]] std::uint8_t peek_lead_byte() const {
        const std::span<const std::uint8_t> data = buffer();
        const auto len = static_cast<std::int64_t>(data.size());
        std::int64_t i = local_position_;
        if (i < 0) {
            i = add_sat(i, len);
        }
        if (i < 0 || i >= len) {
            throw IndexError(IndexKind::kByte);
        }
        return data[static_cast<std::size_t>(i)];
    }
    // Decompresses `frame`, which ends at the cursor, and opens its content as the buffer.
    void open_block(std::span<const std::uint8_t> frame);
    // Closes the block and resumes the file right after its frame.
    void reset_decompressed_buffer();

    // Decompression context shared by every frame of this file.
    [[nodiscard]] ZstdDecompressor& decompressor() { return decompressor_; }

  private:
    [[nodiscard]] std::int64_t buffer_length() const {
        return static_cast<std::int64_t>(in_block_ ? block_.size()
                                                   : window_.size() - window_begin_);
    }
    // buffer[start : start + size] with Python's slice rules (negative bounds count from the
    // end, out-of-range bounds are clamped).
    [[nodiscard]] std::span<const std::uint8_t> slice(std::int64_t start, std::int64_t size) const;
    void reload(std::int64_t required_size);
    // Makes the window the source bytes [position, position + size), fewer at the end of the
    // source; a negative size reads to the end. Sets the origin.
    void load_window(std::int64_t position, std::int64_t size);

    std::unique_ptr<ByteSource> source_;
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
