// An open file read at explicit positions. Errors carry errno and the path, so the bindings
// raise the OSError subclass that Python's open() would.
#pragma once

#include <string>

#include "io/byte_source.hpp"

namespace vesk::io {

class FileSource final : public ByteSource {
  public:
    // Opens `path` for reading; throws OsError (errno, path) when it cannot be opened, and also
    // for a directory (EISDIR), as Python's open() does.
    explicit FileSource(const std::string& path);
    ~FileSource() override;
    FileSource(FileSource&& other) noexcept;
    FileSource& operator=(FileSource&& other) noexcept;

    void close() noexcept override;
    [[nodiscard]] bool closed() const override { return fd_ < 0; }

  private:
    // The open descriptor and its size, opened before the base is built from them.
    struct Opened {
        int fd;
        std::int64_t size;
    };
    FileSource(std::string path, Opened opened);
    static Opened open(const std::string& path);

    std::size_t read_some(std::int64_t position, std::uint8_t* out, std::size_t count) override;

    int fd_ = -1;
};

}  // namespace vesk::io
