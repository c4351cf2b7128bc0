// Moving the reader to a block named by a position taken from the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors.hpp"
#include "io/reader.hpp"

namespace vesk::io {

// Moves the reader to the block at the absolute file `position`, as set_buffer does; every
// operation that reads a block of the file starts here. A closed file is refused first, with
// ClosedFileError, whatever the window still holds: bytes kept in memory would otherwise be
// decoded, and their errors reported, before the file is found closed. A position outside the
// file is refused with FormatError(what + " position is outside the file. Value = " +
// position): set_buffer would leave the reader where it is, and the block there would be taken
// for the one asked for.
inline void move_to_block(Reader& reader, std::int64_t position, std::string_view what) {
    if (reader.source().closed()) {
        throw ClosedFileError();
    }
    if (position < 0 || position >= reader.stream_length()) {
        throw FormatError(std::string(what) +
                          " position is outside the file. Value = " + std::to_string(position));
    }
    reader.set_buffer(position);
}

}  // namespace vesk::io
