#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The 8-bit code page that stands for the system's ANSI code page: Windows-1252. Every byte maps
// to exactly one UTF-16 unit and back to the same byte; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control with the same number.
std::u16string AnsiToUnicode(std::string_view bytes);

// A unit the code page lacks becomes its default character '?'.
std::string UnicodeToAnsi(std::u16string_view text);

char16_t AnsiCharToUnicode(unsigned char byte);
char UnicodeCharToAnsi(char16_t unit);

} // namespace rtl
