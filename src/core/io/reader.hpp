// The positioned, windowed cursor over the bytes of one Vesk file, read through a ByteSource
// (a file, or bytes in memory). Everything the decoders and record readers take from a file
// goes through here. It knows bytes only: the tagged values of the format are read by
// format::TaggedReader (format/tagged_values.hpp), this cursor with the grammar on top.
//
// Window state: the buffer holds source bytes; buffer[i] is the byte at origin + i.
// Block state: the buffer holds one decompressed Zstandard frame; the origin keeps its old
// value and the absolute position is no file offset until the block is closed.
//
// A window is loaded lazily: loading it fixes its origin and length, and the bytes it does
// not already hold are read from the source the first time anything needs them: a read or a
// decision that depends on the window's real end reads as far as it needs (a default window's
// worth at least), a look at the whole buffer or closing the source reads all of it. A window
// of any length thus costs memory only for the bytes read from it.
// Closing a block moves the window forward by the block's frame, so walking a run of blocks
// reads the file once per window instead of once per block. What the window holds, and every
// read served from it, is what an eager load would have given.
//
// Positions are int64 and behave as the Python ints that QepFileReader's private members show
// and take (the bindings expose this state as it is): the local position may run past the end
// of the buffer (a short read moves it by the full count) and may even become negative through
// a negative size, in which case byte look-ups and slices count from the buffer's end as
// Python indexing does.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "errors.hpp"
#include "io/byte_buffer.hpp"
#include "io/byte_source.hpp"
#include "io/saturating.hpp"
#include "io/zstd_frame.hpp"

namespace vesk::io {

class Reader {
  public:
    static constexpr std::int64_t kDefaultBufferSize = 262144;
    // A repositioning inside the window needs more than this many bytes of the window left.
    static constexpr std::int64_t kMinimumWindowRest = 20;
    // The longest piece get_bytes_in_pieces reads from the source at once.
    static constexpr std::int64_t kPieceSize = std::int64_t{1} << 20;

    // Opens the source and loads the first window (all of it when it is smaller than the
    // default window). Throws OsError / ClosedFileError as the source does.
    explicit Reader(std::unique_ptr<ByteSource> source);
    template <std::derived_from<ByteSource> Source>
    explicit Reader(Source source) : Reader(std::make_unique<Source>(std::move(source))) {}

    // ---- state, as the binding exposes it
    [[nodiscard]] std::int64_t local_position() const { return local_position_; }
    [[nodiscard]] std::int64_t origin_of_local_position() const { return origin_; }
    // The binding publishes it under the package's spelling, after_decompressd_position.
    [[nodiscard]] std::int64_t after_decompressed_position() const { return after_decompressed_; }
    [[nodiscard]] std::int64_t default_buffer_size() const { return kDefaultBufferSize; }
    [[nodiscard]] std::int64_t stream_length() const { return stream_length_; }
    [[nodiscard]] bool is_small_file() const { return is_small_file_; }
    [[nodiscard]] bool in_block() const { return in_block_; }
    // The window, or the decompressed block while one is open. Reads the window's missing
    // bytes first, so the view is always the whole window.
    [[nodiscard]] std::span<const std::uint8_t> buffer() const {
        if (in_block_) {
            return block_;
        }
        top_up();
        return held();
    }
    [[nodiscard]] const ByteSource& source() const { return *source_; }
    // Closes the source. The window's bytes stay readable afterwards, also those not read yet:
    // they are read now, while the source is still open.
    void close() noexcept;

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
        if (is_small_file_ || in_block_) {
            return;
        }
        const std::int64_t needed = add_sat(local_position_, required_size);
        if (held_length() < needed) {
            top_up(needed);  // whether to reload depends on where the window really ends
            if (window_length_ < needed) {
                reload(required_size);
            }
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
    // As get_bytes(size), handing the bytes to `piece` in order instead of returning them: the
    // bytes of the window not read yet are read from the source a piece (at most kPieceSize
    // bytes) at a time and not kept, so a run of any length costs no more memory than a piece.
    // The cursor and the window end as get_bytes leaves them.
    void get_bytes_in_pieces(std::int64_t size,
                             const std::function<void(std::span<const std::uint8_t>)>& piece);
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
        if (!in_block_ && local_position_ >= 0 && local_position_ < held_length()) {
            return window_[window_begin_ + static_cast<std::size_t>(local_position_)];
        }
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
    // The `size` (> 0) bytes at the cursor when the buffer holds all of them, else an empty
    // span; the cursor does not move. Valid as the views of get_bytes are.
    [[nodiscard]] std::span<const std::uint8_t> bytes_at_cursor(std::int64_t size) const {
        // Inline for the common case, bytes already held: the readers of tagged values call it
        // for every value.
        const std::int64_t start = local_position_;
        const std::int64_t length =
            in_block_ ? static_cast<std::int64_t>(block_.size()) : held_length();
        if (start >= 0 && start <= length && size <= length - start) {
            const std::uint8_t* data = in_block_ ? block_.data() : window_.data() + window_begin_;
            return {data + start, static_cast<std::size_t>(size)};
        }
        return bytes_at_cursor_slow(size);
    }
    // Decompresses `frame`, which ends at the cursor, and opens its content as the buffer.
    void open_block(std::span<const std::uint8_t> frame);
    // Closes the block and resumes the file right after its frame.
    void reset_decompressed_buffer();

    // Decompression context shared by every frame of this file.
    [[nodiscard]] ZstdDecompressor& decompressor() { return decompressor_; }

  private:
    [[nodiscard]] std::int64_t buffer_length() const {
        return in_block_ ? static_cast<std::int64_t>(block_.size()) : window_length_;
    }
    // The window's bytes read so far: all of it, or a prefix while the rest is still unread.
    [[nodiscard]] std::span<const std::uint8_t> held() const {
        return std::span<const std::uint8_t>(window_).subspan(window_begin_);
    }
    [[nodiscard]] std::int64_t held_length() const {
        return static_cast<std::int64_t>(window_.size() - window_begin_);
    }
    // Reads the window's bytes past those held up to `end` bytes into the window, a default
    // window's worth at least, and all of them by default; nothing when the window holds
    // `end` bytes already. A short read (the file has shrunk since it was opened) ends the
    // window where the source ends. Throws as the source does.
    void top_up(std::int64_t end = std::numeric_limits<std::int64_t>::max()) const;
    // buffer[start : start + size] with Python's slice rules (negative bounds count from the
    // end, out-of-range bounds are clamped).
    [[nodiscard]] std::span<const std::uint8_t> slice(std::int64_t start, std::int64_t size) const;
    // bytes_at_cursor when the bytes are not all held yet.
    [[nodiscard]] std::span<const std::uint8_t> bytes_at_cursor_slow(std::int64_t size) const;
    void reload(std::int64_t required_size);
    // Makes the window the source bytes [position, position + size), fewer at the end of the
    // source; a negative size reads to the end. Sets the origin and the length; the bytes are
    // read by top_up. Throws ClosedFileError / OsError as a read there would, at once.
    void load_window(std::int64_t position, std::int64_t size);

    std::unique_ptr<ByteSource> source_;
    std::int64_t local_position_ = 0;
    std::int64_t origin_ = 0;
    std::int64_t after_decompressed_ = 0;
    std::int64_t stream_length_ = 0;
    bool is_small_file_ = false;
    bool in_block_ = false;
    // The window's bytes read so far are window_[window_begin_, end): moving the window
    // forward over bytes it already holds only advances window_begin_, and the dead prefix is
    // dropped once it is a whole default window long, so resuming after every compressed
    // block copies nothing. The window is window_length_ bytes long; what window_ lacks of it
    // is read on demand by top_up, which a const look at the window may call (the bytes are
    // the window's either way). Room for the whole window is reserved when it is loaded, so
    // topping it up never moves the bytes that views point at.
    mutable ByteBuffer window_;
    std::size_t window_begin_ = 0;
    mutable std::int64_t window_length_ = 0;
    // Decompressed blocks: each frame overwrites the whole content, so new room is left as is.
    ByteBuffer block_;
    ByteBuffer spare_block_;
    ZstdDecompressor decompressor_;
    std::optional<std::int64_t> major_;
    std::optional<std::int64_t> minor_;
    std::optional<std::int64_t> revision_;
};

}  // namespace vesk::io
