/*
 * Serves reads by copying from borrowed memory; append_at has already cut the count to what lies
 * within the size.
 */
#include "io/memory_source.hpp"

#include <cstring>

namespace vesk::io {

MemorySource::MemorySource(std::span<const std::uint8_t> bytes)
    : ByteSource(std::string(), static_cast<std::int64_t>(bytes.size())), bytes_(bytes) {}

std::size_t MemorySource::read_some(std::int64_t position, std::uint8_t* out, std::size_t count) {
    std::memcpy(out, bytes_.data() + position, count);
    return count;
}

}  // namespace vesk::io
