// The failures of the core. Each kind mirrors one exception that a Python caller sees; the
// bindings translate them in one place (src/bindings/error_translation.hpp), so the core never
// needs Python headers.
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
};

// A file the library cannot read: becomes VeskException(message).
class FormatError : public Error {
  public:
    using Error::Error;
};

// A format version newer than the library reads: becomes VeskVersionException(message).
class VersionError : public FormatError {
  public:
    using FormatError::FormatError;
};

// A damaged or refused Zstandard frame: becomes vesk_data_access.zstd.ZstdError(message),
// itself a VeskException.
class ZstdError : public FormatError {
  public:
    using FormatError::FormatError;
};

// A stored integer with no member in its enumeration. The binding raises the ValueError of
// the Python enumeration's own lookup, so the text is exactly the interpreter's.
class EnumValueError : public Error {
  public:
    EnumValueError(const format::EnumClass& enum_class, std::int64_t value);
    const format::EnumClass* enum_class;
    std::int64_t value;
};

// Python's IndexError (a lead byte looked at beyond the end of the data, a stored index out of
// range).
class IndexError : public Error {
  public:
    using Error::Error;
};

// Python's ValueError with a given text.
class ValueError : public Error {
  public:
    using Error::Error;
};

// Python's struct.error (a float unpacked from fewer bytes than its width).
class StructError : public Error {
  public:
    using Error::Error;
};

// Python's UnicodeDecodeError, with everything its constructor takes.
class TextDecodeError : public Error {
  public:
    TextDecodeError(std::string encoding, std::string object, std::size_t start, std::size_t end,
                    std::string reason)
        : Error("'" + encoding + "' codec can't decode: " + reason),
          encoding(std::move(encoding)),
          object(std::move(object)),
          start(start),
          end(end),
          reason(std::move(reason)) {}
    std::string encoding;
    std::string object;  // the whole byte string that was being decoded
    std::size_t start;
    std::size_t end;
    std::string reason;
};

// An operating-system failure: becomes the OSError subclass that open() raises for the errno,
// with the path as filename.
class OsError : public Error {
  public:
    OsError(int error_number, std::string path)
        : Error(path), error_number(error_number), path(std::move(path)) {}
    int error_number;
    std::string path;
};

// A float division by zero: Python's ZeroDivisionError("float division by zero"), as the
// algorithms' float arithmetic raises it.
class ZeroDivisionError : public Error {
  public:
    ZeroDivisionError() : Error("float division by zero") {}
};

// I/O on a file that has been closed: Python's ValueError, with the interpreter's text.
class ClosedFileError : public Error {
  public:
    using Error::Error;
};

}  // namespace vesk
