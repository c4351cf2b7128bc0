// Bytes already in memory, read as a file would be: the fuzz targets and the unit tests hand
// the reader their input without a file in between.
#pragma once

#include <cstdint>
#include <span>

#include "io/byte_source.hpp"

namespace vesk::io {

class MemorySource final : public ByteSource {
  public:
    // Borrows `bytes`, which must outlive the source.
    explicit MemorySource(std::span<const std::uint8_t> bytes);
    MemorySource(MemorySource&&) noexcept = default;
    MemorySource& operator=(MemorySource&&) noexcept = default;
    ~MemorySource() override = default;

    void close() noexcept override { closed_ = true; }
    [[nodiscard]] bool closed() const override { return closed_; }

  private:
    std::size_t read_some(std::int64_t position, std::uint8_t* out, std::size_t count) override;

    std::span<const std::uint8_t> bytes_;
    bool closed_ = false;
};

}  // namespace vesk::io
