// MD5 (RFC 1321) of the concatenation of two byte strings, through OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vesk::structure {

using Md5 = std::array<std::uint8_t, 16>;

[[nodiscard]] Md5 md5_of(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second);

}  // namespace vesk::structure
