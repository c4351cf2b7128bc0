#include "io/file_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "errors.hpp"

namespace vesk::io {

FileSource::FileSource(std::string path) : path_(std::move(path)) {
    int fd = -1;
    do {
        fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw OsError(errno, path_);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw OsError(err, path_);
    }
    // open() of a directory succeeds at the system level; Python's open() refuses it.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw OsError(EISDIR, path_);
    }
    fd_ = fd;
    size_ = static_cast<std::int64_t>(st.st_size);
}

FileSource::~FileSource() {
    close();
}

FileSource::FileSource(FileSource&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)) {}

FileSource& FileSource::operator=(FileSource&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void FileSource::read_at(std::int64_t position, std::int64_t count, ByteBuffer& out) {
    out.clear();
    append_at(position, count, out);
}

void FileSource::append_at(std::int64_t position, std::int64_t count, ByteBuffer& out) {
    // Every read of the reader is a seek followed by a read, so a closed file fails with the
    // seek's text.
    if (fd_ < 0) {
        throw ClosedFileError();
    }
    if (position < 0) {
        throw OsError(EINVAL, path_);
    }
    if (count <= 0) {
        return;
    }
    // Never allocate more than the file can deliver, whatever the caller asks for.
    std::int64_t available = size_ - position;
    if (available <= 0) {
        return;
    }
    if (count > available) {
        count = available;
    }
    const std::size_t base = out.size();
    const auto wanted = static_cast<std::size_t>(count);
    out.resize(base + wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(fd_, out.data() + base + done, wanted - done,
                                  static_cast<off_t>(position + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OsError(errno, path_);
        }
        if (n == 0) {
            break;  // the file shrank since it was opened
        }
        done += static_cast<std::size_t>(n);
    }
    out.resize(base + done);
}

void FileSource::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace vesk::io
