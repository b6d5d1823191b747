#pragma once

#include <string>
#include <string_view>

namespace rtl {

// The 8-bit code page that stands for the system's ANSI code page: Windows-1252. Every byte maps
// to exactly one UTF-16 unit and back to the same byte; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control with the same number.
std::u16string AnsiToUnicode(std::string_view bytes);

// A character the code page lacks becomes its default character '?': one '?' for each such unit,
// and one for a whole surrogate pair, since the pair is a single character.
std::string UnicodeToAnsi(std::u16string_view text);

// The same, into a string whose storage is reused from call to call.
void AnsiToUnicode(std::string_view bytes, std::u16string& text);
void UnicodeToAnsi(std::u16string_view text, std::string& bytes);

char16_t AnsiCharToUnicode(unsigned char byte);
// A single unit; a surrogate (half a character) gives '?'.
char UnicodeCharToAnsi(char16_t unit);

inline constexpr char kAnsiDefaultChar = '?';

} // namespace rtl
