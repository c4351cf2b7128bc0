// What help() says a damaged file raises, written once: every call that reads the file ends
// the Raises section of its help text with this line, which names each class that the README's
// Errors section lists for a damaged file. The lines before it say what is particular to the
// call (a closed file, misuse, its own arithmetic).
#pragma once

#include <string>
#include <string_view>

namespace vesk::bindings {

inline constexpr std::string_view kDamagedFileRaises =
    "    VeskException, ZstdError, ValueError, UnicodeDecodeError, IndexError or struct.error:\n"
    "        the file is damaged; the README's Errors section says which damage raises which.";

// `doc`, a help text that ends in its Raises section, with the damaged-file line added.
[[nodiscard]] inline std::string with_damaged_file_raises(std::string_view doc) {
    std::string text(doc);
    text += '\n';
    text += kDamagedFileRaises;
    return text;
}

}  // namespace vesk::bindings
