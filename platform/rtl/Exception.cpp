#include "platform/rtl/Exception.h"

#include <cerrno>
#include <cstring>

namespace rtl {

EOSError OSError(int code)
{
    return EOSError("System Error.  Code: " + std::to_string(code) + ".\n" + std::strerror(code));
}

EOSError LastOSError()
{
    return OSError(errno);
}

} // namespace rtl
