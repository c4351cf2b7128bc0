// An open file read at explicit positions. Errors carry errno and the path, so the bindings
// raise the OSError subclass that Python's open() would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_buffer.hpp"

namespace vesk::io {

class FileSource {
  public:
    // Opens `path` for reading; throws OsError (errno, path) when it cannot be opened, and also
    // for a directory (EISDIR), as Python's open() does.
    explicit FileSource(std::string path);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&& other) noexcept;

    // Size in bytes, taken when the file was opened.
    [[nodiscard]] std::int64_t size() const { return size_; }
    [[nodiscard]] const std::string& path() const { return path_; }

    // Up to `count` bytes from `position`; fewer (or none) when the file ends first.
    // Throws ClosedFileError after close(), OsError on a failed read.
    void read_at(std::int64_t position, std::int64_t count, ByteBuffer& out);
    // As read_at, appending to `out` instead of replacing it.
    void append_at(std::int64_t position, std::int64_t count, ByteBuffer& out);

    void close() noexcept;
    [[nodiscard]] bool closed() const { return fd_ < 0; }

  private:
    std::string path_;
    int fd_ = -1;
    std::int64_t size_ = 0;
};

}  // namespace vesk::io
