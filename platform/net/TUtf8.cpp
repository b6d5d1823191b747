/*
 * Checks UTF-8 one sequence at a time: SequenceLength measures and judges a single sequence,
 * giving 0 for a bad one, and the other two methods step through the text by its result.
 */
#include "platform/net/TUtf8.h"

#include <cstdint>

namespace net {

std::size_t TUtf8::SequenceLength(std::string_view bytes, std::size_t at, TSurrogates surrogates)
{
    // `at` must lie inside `bytes`; both loops below see to that.
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // 80 to BF only continue a sequence, and C0, C1 and F5 to FF occur in no valid one, so they
    // get 0.
    const std::size_t length = lead < 0x80 ? 1
        : lead >= 0xC2 && lead <= 0xDF     ? 2
        : lead >= 0xE0 && lead <= 0xEF     ? 3
        : lead >= 0xF0 && lead <= 0xF4     ? 4
                                           : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    // The mask keeps the lead byte's payload bits, 0x0F for length 3. E2 82 AC builds up as 0x2,
    // 0x82, 0x20AC.
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Indexed by length: a code below its entry was written longer than needed, as E0 80 80 is for
    // zero.
    static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
    if (code < smallest[length] || code > 0x10FFFF)
        return 0;
    if (surrogates == TSurrogates::Refused && code >= 0xD800 && code <= 0xDFFF)
        return 0;
    return length;
}

bool TUtf8::IsValid(std::string_view bytes, TSurrogates surrogates)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const auto length = SequenceLength(bytes, i, surrogates);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string TUtf8::Escaped(std::string_view bytes)
{
    if (IsValid(bytes, TSurrogates::Refused))
        return std::string(bytes);
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() + 16);
    for (std::size_t i = 0; i < bytes.size();) {
        if (const auto length = SequenceLength(bytes, i, TSurrogates::Refused)) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        // Only one byte is escaped before the scan resumes, so C3 41 becomes "\xC3A" and the valid
        // 'A' survives.
        const auto byte = static_cast<unsigned char>(bytes[i++]);
        out += "\\x";
        out += Hex[byte >> 4];
        out += Hex[byte & 0xF];
    }
    return out;
}

} // namespace net
