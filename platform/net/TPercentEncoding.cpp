/*
 * Turns percent escapes back into bytes in a single pass; the strict and the lenient entry point
 * share one loop and differ only in whether a malformed escape ends it or is copied through.
 */
#include "platform/net/TPercentEncoding.h"

namespace net {

namespace {

// Decodes every escape; a bad one fails unless it is to be kept as it is.
bool Decode(std::string_view text, bool keepBadEscapes, std::string& out)
{
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? TPercentEncoding::HexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? TPercentEncoding::HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
            if (!keepBadEscapes)
                return false;
            // Only the '%' is copied and the scan resumes right after it, so "%%41" gives "%A"
            // when lenient.
            out += '%';
            continue;
        }
        // For "%4a" this is 4 << 4 | 10 = 74, 'J'. The result is not scanned again, so "%2541"
        // gives "%41".
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return true;
}

} // namespace

std::optional<std::string> TPercentEncoding::Decoded(std::string_view text)
{
    std::string out;
    if (!Decode(text, false, out))
        return std::nullopt;
    return out;
}

std::string TPercentEncoding::DecodedLeniently(std::string_view text)
{
    std::string out;
    Decode(text, true, out);
    return out;
}

int TPercentEncoding::HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace net
