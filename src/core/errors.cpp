#include "errors.hpp"

namespace vesk {

// The key functions of the error classes (see errors.hpp): defined here, once.
Error::~Error() = default;
FormatError::~FormatError() = default;
VersionError::~VersionError() = default;
ZstdError::~ZstdError() = default;
VersionNotSetError::~VersionNotSetError() = default;
EnumValueError::~EnumValueError() = default;
IndexError::~IndexError() = default;
UnpackSizeError::~UnpackSizeError() = default;
ByteValueError::~ByteValueError() = default;
YearRangeError::~YearRangeError() = default;
TextDecodeError::~TextDecodeError() = default;
OsError::~OsError() = default;
ZeroDivisionError::~ZeroDivisionError() = default;
ClosedFileError::~ClosedFileError() = default;

}  // namespace vesk
