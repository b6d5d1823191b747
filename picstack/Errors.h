#pragma once

// The class library's errors that the picture stack raises beyond the run-time library's own.

#include "platform/rtl/Exception.h"

namespace picstack {

// A folder to list does not exist.
class EDirectoryNotFoundException : public rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDirectoryNotFoundException"; }
};

// A list or map refused an operation, such as a second entry under one key.
class EListError : public rtl::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EListError"; }
};

} // namespace picstack
