#include "platform/com/Guid.h"

#include <cstdio>

namespace com {

std::string GUIDToString(const GUID& guid)
{
    const auto& d = guid.Data4;
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
        guid.Data2, guid.Data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    return text;
}

} // namespace com
