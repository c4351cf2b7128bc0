#include "io/byte_source.hpp"

#include <cerrno>

#include "errors.hpp"

namespace vesk::io {

ByteSource::~ByteSource() = default;

void ByteSource::read_at(std::int64_t position, std::int64_t count, ByteBuffer& out) {
    out.clear();
    append_at(position, count, out);
}

void ByteSource::append_at(std::int64_t position, std::int64_t count, ByteBuffer& out) {
    // Every read of the reader is a seek followed by a read, so a closed source fails as the
    // seek does.
    if (closed()) {
        throw ClosedFileError();
    }
    if (position < 0) {
        throw OsError(EINVAL, path_);
    }
    // Never allocate more than the source can deliver, whatever the caller asks for.
    const std::int64_t available = size_ - position;
    if (count <= 0 || available <= 0) {
        return;
    }
    if (count > available) {
        count = available;
    }
    const std::size_t base = out.size();
    out.resize(base + static_cast<std::size_t>(count));
    std::size_t done = 0;
    try {
        done = read_some(position, out.data() + base, static_cast<std::size_t>(count));
    } catch (...) {
        out.resize(base);  // a failed read adds nothing, not the room it was given
        throw;
    }
    out.resize(base + done);
}

}  // namespace vesk::io
