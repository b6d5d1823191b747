/*
 * Reverses and case-maps UTF-16 text unit by unit and converts it to and from UTF-8. Encoding
 * walks the text twice with NextCodePoint, once to add up Utf8Size and once to write through
 * PutUtf8, so those two helpers must agree on every length. Decoding is a single pass that throws
 * EConvertError at the first malformed sequence, and the caller then gets nothing of what was
 * already decoded.
 */
#include "platform/rtl/StrUtils.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace rtl {

std::u16string ReverseString(std::u16string_view text)
{
    return { text.rbegin(), text.rend() };
}

void ReverseString(std::u16string_view text, std::u16string& reversed)
{
    reversed.assign(text.rbegin(), text.rend());
}

std::u16string UpperCase(std::u16string_view text)
{
    std::u16string result(text);
    for (auto& unit : result) {
        // Just the 26 ASCII letters change, whose cases lie 0x20 apart; accented and other letters
        // stay as they are.
        if (unit >= u'a' && unit <= u'z')
            unit -= 0x20;
    }
    return result;
}

std::u16string LowerCase(std::u16string_view text)
{
    std::u16string result(text);
    for (auto& unit : result) {
        if (unit >= u'A' && unit <= u'Z')
            unit += 0x20;
    }
    return result;
}

namespace {

bool IsHighSurrogate(char32_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char32_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The code point at text[i], a surrogate pair taken whole; i moves past it. A lone half stays a
// code point of its own.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i)
{
    char32_t cp = text[i++];
    // For D83D DE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (IsHighSurrogate(cp) && i < text.size() && IsLowSurrogate(text[i]))
        cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
    return cp;
}

std::size_t Utf8Size(char32_t cp)
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes without a bounds check, so the caller must have room for Utf8Size(cp) bytes. A lone
// surrogate takes the three-byte form.
char* PutUtf8(char* out, char32_t cp)
{
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

} // namespace

void AppendAsUtf8(std::string& out, std::u16string_view text)
{
    // Measured first, so that a large text costs one allocation of its exact size.
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();)
        length += Utf8Size(NextCodePoint(text, i));
    const std::size_t at = out.size();
    out.resize(at + length);
    char* put = out.data() + at;
    for (std::size_t i = 0; i < text.size();)
        put = PutUtf8(put, NextCodePoint(text, i));
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    AppendAsUtf8(out, text);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    auto fail = [] { throw EConvertError("Invalid UTF-8 sequence"); };
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = lead < 0x80   ? 0
            : (lead >> 5) == 0x6  ? 1
            : (lead >> 4) == 0xE  ? 2
            : (lead >> 3) == 0x1E ? 3
                                  : -1;
        // Refuses a stray continuation byte as lead, and a sequence cut off by the end of the
        // input before the loop below would read past it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= bytes.size())
            fail();
        // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
        // continuation bytes.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                fail();
            cp = (cp << 6) | (next & 0x3F);
        }
        // The smallest code point each length may carry, which refuses overlong forms: C0 80
        // decodes to 0, below 0x80. Surrogate values pass, so a lone half written by PutUtf8 reads
        // back unchanged.
        static constexpr char32_t Min[] = { 0, 0x80, 0x800, 0x10000 };
        if (cp < Min[extra] || cp > 0x10FFFF)
            fail();
        if (cp >= 0x10000) {
            // 0x1F600 less 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives D83D
            // DE00.
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += 1 + extra;
    }
    return out;
}

} // namespace rtl
