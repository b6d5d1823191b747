#pragma once

#include <cstdint>
#include <string_view>

namespace rtl {

// The decimal integer in text: blanks, which are skipped, then an optional sign, then digits, and
// nothing after them. Anything else, or a value outside 32 bits, fails with EConvertError
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::u16string_view text);

} // namespace rtl
