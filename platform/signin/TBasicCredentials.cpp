/*
 * Takes an HTTP Basic authorization field apart into a name and a password. Parse checks the
 * scheme, trims the token, decodes its base64 and splits the result at the first colon. A step
 * that fails ends the parse with an empty optional, so the caller gets both parts or nothing.
 */
#include "platform/signin/TBasicCredentials.h"

#include <algorithm>
#include <cstdint>

namespace signin {

namespace {

constexpr std::string_view Scheme = "basic";

bool StartsWithScheme(std::string_view field)
{
    // A field no longer than the scheme has no room for the space that must follow, and the check
    // also keeps the indexing below within bounds.
    if (field.size() <= Scheme.size())
        return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so "BASIC" and "Basic" both
    // match.
    for (std::size_t i = 0; i < Scheme.size(); ++i)
        if ((field[i] | 0x20) != Scheme[i])
            return false;
    return field[Scheme.size()] == ' ';
}

int Sextet(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // This covers "=" too, so padding in the middle of the text makes Decode fail.
    return -1;
}

// Base64 with its padding, or without it; nothing on any other character or a cut-off group.
std::optional<std::string> Decode(std::string_view text)
{
    while (text.ends_with('='))
        text.remove_suffix(1);
    // A last group of one character carries six bits, less than a byte.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int value = Sextet(c);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        // Four characters make 24 bits, taken out as three bytes from the top; each cast keeps the
        // low eight bits. "YTpi" gives "a:b".
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // Two characters left over hold 12 bits: one byte and four spare bits to shift away. Three
    // hold 18: two bytes and two spare, so "YTo=" gives "a:".
    if (count == 2)
        out += static_cast<char>(bits >> 4);
    else if (count == 3) {
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    }
    return out;
}

} // namespace

std::optional<TBasicCredentials> TBasicCredentials::Parse(std::string_view field)
{
    if (!StartsWithScheme(field))
        return std::nullopt;
    auto token = field.substr(Scheme.size());
    // When only spaces are left the search returns npos, and the minimum turns that into removing
    // the whole token.
    token.remove_prefix(std::min(token.find_first_not_of(' '), token.size()));
    while (token.ends_with(' ') || token.ends_with('\t'))
        token.remove_suffix(1);
    if (token.empty())
        return std::nullopt;
    const auto decoded = Decode(token);
    if (!decoded)
        return std::nullopt;
    // Later colons belong to the password: "a:b:c" is the name "a" with the password "b:c". Either
    // part may be empty.
    const auto colon = decoded->find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    TBasicCredentials credentials;
    credentials.name = decoded->substr(0, colon);
    credentials.password = decoded->substr(colon + 1);
    return credentials;
}

} // namespace signin
