// Validation of a stored text for its encoding, with the interpreter's strict rules: ASCII is
// 0x00-0x7F; UTF-8 refuses overlong forms, surrogates and code points above U+10FFFF. The
// library checks every text it reads itself, skipped ones included, so no invalid text passes
// for valid because nothing happened to convert it.
#pragma once

#include <cstdint>
#include <span>

#include "errors.hpp"

namespace vesk::format {

// Throws TextDecodeError at the first byte that is not valid in `encoding`.
void check_text(std::span<const std::uint8_t> text, TextEncoding encoding);

}  // namespace vesk::format
