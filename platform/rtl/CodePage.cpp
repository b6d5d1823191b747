/*
 * Converts between single bytes and UTF-16 units: decoding indexes a 256-entry table, while
 * encoding passes the units that don't map directly through a linear search of the 32 exceptions.
 */
#include "platform/rtl/CodePage.h"

namespace rtl {

namespace {

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

char UnicodeCharToAnsi(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<char>(unit);
    // U+0080..U+009F must take this search too, since most of those bytes stand for other
    // characters: U+20AC gives 0x80, U+0081 gives 0x81, U+0080 gives '?'.
    for (std::size_t i = 0; i < kAnsiHighControls.size(); ++i) {
        if (kAnsiHighControls[i] == unit)
            return static_cast<char>(0x80 + i);
    }
    return AnsiDefaultChar;
}

void AnsiToUnicode(std::string_view bytes, std::u16string& text)
{
    text.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = AnsiCharToUnicode(static_cast<unsigned char>(bytes[i]));
}

void UnicodeToAnsi(std::u16string_view text, std::string& bytes)
{
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Steps onto the low half, which the table lacks, so the pair yields a single '?'.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        bytes += UnicodeCharToAnsi(text[i]);
    }
}

std::u16string AnsiToUnicode(std::string_view bytes)
{
    std::u16string text;
    AnsiToUnicode(bytes, text);
    return text;
}

std::string UnicodeToAnsi(std::u16string_view text)
{
    std::string bytes;
    UnicodeToAnsi(text, bytes);
    return bytes;
}

} // namespace rtl
