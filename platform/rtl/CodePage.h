#pragma once

#include <array>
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

// 0x80..0x9F; the rest of the page equals Latin-1.
inline constexpr std::array<char16_t, 32> kAnsiHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

inline constexpr std::array<char16_t, 256> kAnsiToUnicode = [] {
    std::array<char16_t, 256> table {};
    for (int byte = 0; byte < 256; ++byte)
        table[byte]
            = byte >= 0x80 && byte <= 0x9F ? kAnsiHighControls[byte - 0x80] : static_cast<char16_t>(byte);
    return table;
}();

inline char16_t AnsiCharToUnicode(unsigned char byte)
{
    return kAnsiToUnicode[byte];
}
// A single unit; a surrogate (half a character) gives '?'.
char UnicodeCharToAnsi(char16_t unit);

inline constexpr char AnsiDefaultChar = '?';

} // namespace rtl
