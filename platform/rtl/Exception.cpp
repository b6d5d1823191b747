#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstring>

namespace rtl {

EOSError OSError(int code)
{
    // One line, so that a console host prints every error as exactly one line.
    return EOSError("System error " + std::to_string(code) + ": " + std::strerror(code));
}

EOSError LastOSError()
{
    return OSError(errno);
}

} // namespace rtl
