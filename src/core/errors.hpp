// The failures of the core. Each kind mirrors one exception that a Python caller sees; the
// bindings translate them in one place (src/bindings/error_translation.hpp), so the core never
// needs Python headers.
//
// A format error carries the library's own message, which callers see unchanged. The other
// kinds stand for failures the interpreter itself would report (a look-up beyond a list, a
// short unpacking, an undecodable text): they carry what happened as data, and the translator
// words them as the interpreter does. Their what() is a description for C++ callers only.
//
// Every class declares its destructor here and defines it in errors.cpp: that out-of-line
// virtual function makes the compiler emit the class's type_info and vtable in the core
// library alone, so an exception thrown by the core and caught in an extension module is
// matched against the one type_info object both share, never against a look-alike copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vesk {

namespace format {
struct EnumClass;
}

// Base of everything the core throws on purpose.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    ~Error() override;
};

// A file the library cannot read: becomes VeskException(message).
class FormatError : public Error {
  public:
    using Error::Error;
    ~FormatError() override;
};

// A format version newer than the library reads: becomes VeskVersionException(message).
class VersionError : public FormatError {
  public:
    using FormatError::FormatError;
    ~VersionError() override;
};

// A damaged or refused Zstandard frame: becomes vesk_data_access.zstd.ZstdError(message),
// itself a VeskException.
class ZstdError : public FormatError {
  public:
    using FormatError::FormatError;
    ~ZstdError() override;
};

// The reader was asked for the file's format version before the file header handed it one:
// the AttributeError of the reader's version field, which does not exist until then.
class VersionNotSetError : public Error {
  public:
    VersionNotSetError() : Error("no format version read yet") {}
    ~VersionNotSetError() override;
};

// A stored integer with no member in its enumeration: the ValueError of the Python
// enumeration's own lookup.
class EnumValueError : public Error {
  public:
    EnumValueError(const format::EnumClass& enum_class, std::int64_t value);
    ~EnumValueError() override;
    const format::EnumClass* enum_class;
    std::int64_t value;
};

// What a failed look-up looked at; the interpreter words its IndexError after it.
enum class IndexKind {
    kByte,            // a byte of a byte string
    kListItem,        // an element of a list, read
    kListAssignment,  // an element of a list, assigned
};

// A look-up beyond the end of the data or outside a list: Python's IndexError.
class IndexError : public Error {
  public:
    explicit IndexError(IndexKind kind)
        : Error(kind == IndexKind::kByte ? "byte look-up beyond the data"
                                         : "list look-up outside the list"),
          kind(kind) {}
    ~IndexError() override;
    IndexKind kind;
};

// Fixed-width values unpacked from another number of bytes than they need: struct.error.
class UnpackSizeError : public Error {
  public:
    explicit UnpackSizeError(std::int64_t expected)
        : Error("unpacking needs " + std::to_string(expected) + " bytes"), expected(expected) {}
    ~UnpackSizeError() override;
    std::int64_t expected;  // the byte count the unpacking needed
};

// A byte computed outside 0..255: the ValueError of building bytes from it.
class ByteValueError : public Error {
  public:
    explicit ByteValueError(std::int64_t value)
        : Error("byte value " + std::to_string(value) + " outside 0..255"), value(value) {}
    ~ByteValueError() override;
    std::int64_t value;
};

// A date-time whose year lies outside 1..9999: the ValueError of building the datetime.
class YearRangeError : public Error {
  public:
    explicit YearRangeError(std::int64_t year)
        : Error("year " + std::to_string(year) + " outside 1..9999"), year(year) {}
    ~YearRangeError() override;
    std::int64_t year;
};

enum class TextEncoding { kAscii, kUtf8 };

// Why a text could not be decoded.
enum class TextFault {
    kNotAscii,                 // an ASCII text holds a byte of 0x80 or more
    kInvalidStartByte,         // no UTF-8 sequence starts with this byte
    kInvalidContinuationByte,  // the byte cannot continue the sequence begun
    kUnexpectedEnd,            // the text ends inside a sequence
};

// A stored text that is not valid in its encoding: Python's UnicodeDecodeError, with
// everything its constructor takes.
class TextDecodeError : public Error {
  public:
    TextDecodeError(TextEncoding encoding, std::string object, std::size_t start, std::size_t end,
                    TextFault fault)
        : Error("text not valid in its encoding at byte " + std::to_string(start)),
          encoding(encoding),
          object(std::move(object)),
          start(start),
          end(end),
          fault(fault) {}
    ~TextDecodeError() override;
    TextEncoding encoding;
    std::string object;  // the whole byte string that was being decoded
    std::size_t start;
    std::size_t end;
    TextFault fault;
};

// An operating-system failure: becomes the OSError subclass that open() raises for the errno,
// with the path as filename.
class OsError : public Error {
  public:
    OsError(int error_number, std::string path)
        : Error(path), error_number(error_number), path(std::move(path)) {}
    ~OsError() override;
    int error_number;
    std::string path;
};

// A float division by zero: Python's ZeroDivisionError, as the algorithms' float arithmetic
// raises it.
class ZeroDivisionError : public Error {
  public:
    ZeroDivisionError() : Error("division by zero") {}
    ~ZeroDivisionError() override;
};

// I/O on a file that has been closed: the ValueError of seeking a closed file.
class ClosedFileError : public Error {
  public:
    ClosedFileError() : Error("file closed") {}
    ~ClosedFileError() override;
};

}  // namespace vesk
