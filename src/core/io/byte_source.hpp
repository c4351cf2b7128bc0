// Where a reader's bytes come from: an open file, or bytes already in memory. Both are read at
// explicit positions, closed once, and fail alike, so the reader above them cannot tell which
// it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "io/byte_buffer.hpp"

namespace vesk::io {

class ByteSource {
  public:
    // Defined in byte_source.cpp: the class's vtable and type_info live in the core alone.
    virtual ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Size in bytes, taken when the source was opened.
    [[nodiscard]] std::int64_t size() const { return size_; }
    // The path the source was opened from, named in its OS errors; empty for memory.
    [[nodiscard]] const std::string& path() const { return path_; }

    // Up to `count` bytes from `position`; fewer (or none) when the source ends first.
    // Throws ClosedFileError after close(), OsError(EINVAL) for a negative position and OsError
    // on a failed read.
    void read_at(std::int64_t position, std::int64_t count, ByteBuffer& out);
    // As read_at, appending to `out` instead of replacing it.
    void append_at(std::int64_t position, std::int64_t count, ByteBuffer& out);

    virtual void close() noexcept = 0;
    [[nodiscard]] virtual bool closed() const = 0;

  protected:
    ByteSource(std::string path, std::int64_t size) : path_(std::move(path)), size_(size) {}
    ByteSource(ByteSource&&) noexcept = default;
    ByteSource& operator=(ByteSource&&) noexcept = default;

    // Copies up to `count` bytes from `position`, which lies inside the size, to `out` and
    // returns how many it copied (fewer only when a file shrank since it was opened).
    virtual std::size_t read_some(std::int64_t position, std::uint8_t* out, std::size_t count) = 0;

  private:
    std::string path_;
    std::int64_t size_ = 0;
};

}  // namespace vesk::io
