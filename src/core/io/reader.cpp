#include "io/reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace vesk::io {

namespace {

// A window moved forward moves the bytes it keeps to the front of its buffer once its dead
// prefix is this many times as long.
constexpr std::size_t kMoveRatio = 16;

// Python's index normalisation for a slice bound.
std::int64_t slice_bound(std::int64_t i, std::int64_t len) {
    if (i < 0) {
        i = add_sat(i, len);
        return i < 0 ? 0 : i;
    }
    return i > len ? len : i;
}

}  // namespace

Reader::Reader(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    stream_length_ = source_->size();
    is_small_file_ = stream_length_ < kDefaultBufferSize;
    source_->read_at(0, is_small_file_ ? stream_length_ : kDefaultBufferSize, window_);
    window_length_ = held_length();
}

void Reader::set_version(std::int64_t major, std::int64_t minor, std::int64_t revision) {
    major_ = major;
    minor_ = minor;
    revision_ = revision;
}

void Reader::load_window(std::int64_t position, std::int64_t size) {
    if (source_->closed()) {
        throw ClosedFileError();
    }
    if (position < 0) {
        throw OsError(EINVAL, source_->path());
    }
    // A negative size reads to the end of the file, as a file object's read does.
    const std::int64_t available = std::max<std::int64_t>(0, stream_length_ - position);
    const std::int64_t count = size < 0 ? available : std::min(size, available);
    // Bytes of the new window that the current one already holds are kept, not read again:
    // resuming after a compressed block usually lands inside the window it left.
    const std::int64_t held = held_length();
    std::int64_t kept = 0;
    if (position >= origin_ && position < origin_ + held) {
        const std::int64_t offset = position - origin_;
        kept = std::min(held - offset, count);
        window_begin_ += static_cast<std::size_t>(offset);
        // The dead prefix goes at the latest once it is a default window long, and earlier
        // once it is kMoveRatio times as long as the bytes kept: walking a run of blocks, that
        // is shortly before the window is topped up again, so the move copies a few kilobytes
        // instead of a window's worth, and never more than a small part of what was read.
        if (window_begin_ >= static_cast<std::size_t>(kDefaultBufferSize) ||
            static_cast<std::size_t>(kept) * kMoveRatio <= window_begin_) {
            std::memmove(window_.data(), window_.data() + window_begin_,
                         static_cast<std::size_t>(kept));
            window_begin_ = 0;
        }
    } else {
        window_begin_ = 0;
    }
    window_.resize(window_begin_ + static_cast<std::size_t>(kept));
    // A default window after a dead prefix shorter than a default window needs less than two
    // default windows of room: that much is reserved at once. Reserved a block at a time, as
    // the window moves forward through the file, the room would grow by a block at every
    // block, copying the whole window (and touching new pages) each time.
    const std::size_t needed = window_begin_ + static_cast<std::size_t>(count);
    if (window_.capacity() < needed) {
        window_.reserve(std::max(needed, 2 * static_cast<std::size_t>(kDefaultBufferSize)));
    }
    origin_ = position;
    window_length_ = count;
}

void Reader::top_up(std::int64_t end) const {
    const std::int64_t held = held_length();
    if (end <= held || held >= window_length_) {
        return;
    }
    // A default window's worth at least: reads walking through a long window read it a window
    // at a time, not value by value.
    const std::int64_t want =
        std::min(window_length_, std::max(end, add_sat(held, kDefaultBufferSize)));
    source_->append_at(origin_ + held, want - held, window_);
    if (held_length() < want) {
        window_length_ = held_length();
    }
}

void Reader::close() noexcept {
    try {
        top_up();
    } catch (...) {
        // A failed read leaves the window with the bytes it could get, as a short read does.
        window_length_ = held_length();
    }
    source_->close();
}

void Reader::set_buffer(std::int64_t position, std::int64_t required_size,
                        bool force_update_buffer) {
    if (position < 0 || position >= stream_length_) {
        return;
    }
    // Repositioning always lands on file bytes: a block left open by a failed decode must
    // never serve a later, unrelated read.
    in_block_ = false;
    if (is_small_file_) {
        if (force_update_buffer) {
            load_window(0, stream_length_);
        }
        local_position_ = position;
        return;
    }
    const std::int64_t rest_end = position + kMinimumWindowRest;
    if (!force_update_buffer && required_size == 0 && origin_ <= position &&
        rest_end < origin_ + window_length_) {
        top_up(rest_end - origin_ + 1);  // the window's real end decides
        if (rest_end < origin_ + window_length_) {
            local_position_ = position - origin_;
            return;
        }
    }
    load_window(position, required_size == 0 ? kDefaultBufferSize : required_size);
    local_position_ = 0;
}

void Reader::reload(std::int64_t required_size) {
    // The whole-file buffer of a small file and an open decompressed block are never
    // reloaded (ensure_buffer does not call this for them): what is not in them is not in the
    // data, and a read there comes out short.
    const std::int64_t length = buffer_length();
    const std::int64_t size = length < required_size ? required_size : length;
    set_buffer(absolute_position(), size, true);
}

std::span<const std::uint8_t> Reader::slice(std::int64_t start, std::int64_t size) const {
    if (!in_block_ && start >= 0 && size >= 0) {
        if (size > held_length() - start) {
            top_up(add_sat(start, size));  // as far as the slice reaches, no further
        }
        if (start <= held_length() && size <= held_length() - start) {
            return held().subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
        }
    }
    const std::span<const std::uint8_t> data = buffer();
    const auto len = static_cast<std::int64_t>(data.size());
    const std::int64_t lo = slice_bound(start, len);
    const std::int64_t hi = slice_bound(add_sat(start, size), len);
    if (hi <= lo) {
        return {};
    }
    return data.subspan(static_cast<std::size_t>(lo), static_cast<std::size_t>(hi - lo));
}

std::span<const std::uint8_t> Reader::bytes_at_cursor_slow(std::int64_t size) const {
    const std::int64_t start = local_position_;
    if (start < 0) {
        return {};
    }
    const std::span<const std::uint8_t> data = buffer();
    const auto len = static_cast<std::int64_t>(data.size());
    if (start > len || size > len - start) {
        return {};
    }
    return data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(size));
}

void Reader::get_bytes_in_pieces(std::int64_t size,
                                 const std::function<void(std::span<const std::uint8_t>)>& piece) {
    // Only a run past the held bytes of a file window is read apart; everything else (a small
    // file's whole-file window, a block, a run already in memory) is where get_bytes finds it.
    if (is_small_file_ || in_block_ || local_position_ < 0 || size <= 0 ||
        size <= held_length() - local_position_) {
        piece(get_bytes(size));
        return;
    }
    // ensure_buffer's reload, decided as it decides it. A window that ends before the run
    // cannot end after it once read, so it is reloaded without being read first: the reloaded
    // window reaches past the run's end either way, and the file's real end ends it alike.
    // (Only a read failing on the way, an OSError, finds the window already reloaded.)
    bool reloaded = false;
    if (window_length_ < add_sat(local_position_, size)) {
        reload(size);
        reloaded = true;
    }
    const std::int64_t begin = local_position_;
    const std::int64_t end = std::min(add_sat(begin, size), window_length_);
    const std::int64_t held_end = held_length();
    if (begin < held_end) {
        piece(held().subspan(static_cast<std::size_t>(begin),
                             static_cast<std::size_t>(std::min(held_end, end) - begin)));
    }
    ByteBuffer chunk;
    for (std::int64_t at = std::max(begin, held_end); at < end;) {
        const std::int64_t count = std::min(kPieceSize, end - at);
        source_->read_at(origin_ + at, count, chunk);
        const auto got = static_cast<std::int64_t>(chunk.size());
        if (got > 0) {
            piece(chunk);
        }
        at += got;
        if (got < count) {
            window_length_ = at;  // the file has shrunk: the window ends where the source does
            break;
        }
    }
    // A window found shorter than the run while it was read is reloaded, as ensure_buffer
    // reloads one that a top-up finds short.
    if (!reloaded && window_length_ < add_sat(begin, size)) {
        reload(size);
    }
    advance(size);
}

void Reader::open_block(std::span<const std::uint8_t> frame) {
    // The frame may lie in the current block (blocks do not nest in valid files), so the
    // content goes to the spare buffer and the two are swapped once it is complete.
    decompressor_.decompress(frame, spare_block_);
    std::swap(block_, spare_block_);
    after_decompressed_ = absolute_position();
    local_position_ = 0;
    in_block_ = true;
}

void Reader::reset_decompressed_buffer() {
    if (is_small_file_) {
        // The window is the whole file and stays in memory while a block is open; only the
        // closed-file check of a new read remains.
        if (source_->closed()) {
            throw ClosedFileError();
        }
        origin_ = 0;
        local_position_ = after_decompressed_;
    } else {
        load_window(after_decompressed_, kDefaultBufferSize);
        local_position_ = 0;
    }
    in_block_ = false;
}

}  // namespace vesk::io
