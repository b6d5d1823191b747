#include "tools/soak/TSoakText.h"

#include <algorithm>
#include <string_view>

namespace soak {

namespace {

bool IsBlank(unsigned char c)
{
    return c >= 0x01 && c <= 0x20;
}

bool StartsWord(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool InWord(unsigned char c)
{
    return StartsWord(c) || (c >= '0' && c <= '9');
}

// The marks that are copied without a call-back.
bool IsCopiedMark(unsigned char c)
{
    return std::string_view("!,-.:;?").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string RandomWord(std::mt19937& random)
{
    static constexpr std::string_view first = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
    static constexpr std::string_view rest = "abcdefghijklmnopqrstuvwxyz0123456789_";
    std::string word(1, first[random() % first.size()]);
    for (auto length = random() % 10; length > 0; --length)
        word += rest[random() % rest.size()];
    return word;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

TSoakText::TSoakText(std::string text)
    : FText(std::move(text))
    , FReversed(FText)
{
    for (std::size_t i = 0; i < FText.size();) {
        const auto c = static_cast<unsigned char>(FText[i]);
        if (IsBlank(c) || IsCopiedMark(c)) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        if (StartsWord(c))
            while (end < FText.size() && InWord(static_cast<unsigned char>(FText[end])))
                ++end;
        TWord word { FText.substr(i, end - i), {}, i };
        word.reversed.assign(word.original.rbegin(), word.original.rend());
        std::copy(
            word.reversed.begin(), word.reversed.end(), FReversed.begin() + static_cast<std::ptrdiff_t>(i));
        FWords.push_back(std::move(word));
        i = end;
    }
}

TSoakText TSoakText::Make(std::size_t size, std::mt19937& random)
{
    static constexpr std::string_view marks[]
        = { ", ", ". ", "! ", "? ", "; ", ": ", " - ", " (", ") ", " '", "' " };
    std::string text;
    std::size_t line = 0;
    while (text.size() < size) {
        auto piece = random() % 12 == 0 ? std::to_string(random() % 2000) : RandomWord(random);
        text += piece;
        line += piece.size();
        if (random() % 4 == 0)
            text += marks[random() % std::size(marks)];
        if (line > 60) {
            text += random() % 2 ? "\r\n" : "\n";
            line = 0;
        } else {
            text += random() % 8 == 0 ? "\t" : " ";
        }
    }
    return TSoakText(std::move(text));
}

std::string TSoakText::Expected(std::optional<std::size_t> stop) const
{
    if (!stop || *stop >= FWords.size())
        return FReversed;
    const auto at = FWords[*stop].offset;
    return FReversed.substr(0, at) + FText.substr(at);
}

TReverseCase TReverseCase::Make(std::mt19937& random, bool bmpOnly)
{
    static constexpr char32_t palette[] = { U'a', U'b', U'c', U'x', U'Y', U'Z', U' ', U'\u00E9', U'\u00DF',
        U'\u20AC', U'\u4E2D', U'\U0001F600', U'\U00010348' };
    const auto choices = std::size(palette) - (bmpOnly ? 2 : 0);
    std::u16string units;
    TReverseCase result;
    for (auto length = random() % 24; length > 0; --length) {
        const char32_t c = palette[random() % choices];
        AppendUtf8(result.value, c);
        if (c < 0x10000) {
            units += static_cast<char16_t>(c);
        } else {
            units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
    }
    std::reverse(units.begin(), units.end());
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (IsHigh(units[i]) && i + 1 < units.size() && IsLow(units[i + 1])) {
            AppendUtf8(
                result.reversed, 0x10000 + (char32_t(units[i] - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(result.reversed, units[i]); // a lone surrogate keeps its three bytes
        }
    }
    return result;
}

} // namespace soak
