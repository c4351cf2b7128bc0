/*
 * Opens a file read-only, takes its size once and serves reads at explicit positions until closed.
 * The descriptor is also the state: -1 means closed, and moves hand it over so that one object
 * owns it. System failures become OsError; interrupted opens and reads are retried.
 */
#include "io/file_source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "errors.hpp"

namespace vesk::io {

FileSource::Opened FileSource::open(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw OsError(errno, path);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // No object owns the descriptor yet, so it is closed here; errno is saved first because
        // close may overwrite it.
        const int err = errno;
        ::close(fd);
        throw OsError(err, path);
    }
    // open() of a directory succeeds at the system level; Python's open() refuses it.
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw OsError(EISDIR, path);
    }
    return {fd, static_cast<std::int64_t>(st.st_size)};
}

FileSource::FileSource(const std::string& path) : FileSource(path, open(path)) {}

FileSource::FileSource(std::string path, Opened opened)
    : ByteSource(std::move(path), opened.size), fd_(opened.fd) {}

FileSource::~FileSource() {
    close();
}

FileSource::FileSource(FileSource&& other) noexcept
    : ByteSource(std::move(other)), fd_(std::exchange(other.fd_, -1)) {}

FileSource& FileSource::operator=(FileSource&& other) noexcept {
    if (this != &other) {
        // Releases the old descriptor before fd_ is overwritten, or it would leak.
        close();
        const int fd = std::exchange(other.fd_, -1);
        ByteSource::operator=(std::move(other));
        fd_ = fd;
    }
    return *this;
}

std::size_t FileSource::read_some(std::int64_t position, std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd_, out + done, count - done,
                                  static_cast<off_t>(position + static_cast<std::int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw OsError(errno, path());
        }
        if (n == 0) {
            break;  // the file shrank since it was opened
        }
        // A short read resumes where it stopped: with count 100 and 60 bytes read, the next call
        // asks for 40 at position + 60.
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void FileSource::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace vesk::io
