#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <limits>

namespace rtl {

std::int32_t StrToInt(std::u16string_view text)
{
    auto fail = [&]() -> EConvertError {
        // Appended rather than "'" + text: GCC 12 takes the insertion at the front for an
        // overlapping copy in optimised builds (-Wrestrict, a false positive).
        std::string message(1, '\'');
        message += Utf16ToUtf8(text);
        message += "' is not a valid integer value";
        return EConvertError(message);
    };
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    if (i == text.size())
        throw fail();
    // Gathered as a negative number, whose range reaches one further than the positive one.
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            throw fail();
        value = value * 10 - (text[i] - u'0');
        if (value < std::numeric_limits<std::int32_t>::min())
            throw fail();
    }
    if (!negative && value == std::numeric_limits<std::int32_t>::min())
        throw fail();
    return static_cast<std::int32_t>(negative ? value : -value);
}

} // namespace rtl
