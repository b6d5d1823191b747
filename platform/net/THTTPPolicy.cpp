/*
 * Holds the rules for reading header values and request targets as functions without state. They
 * return views into the caller's text or literals, so nothing is allocated, and a result lasts
 * only as long as its input.
 */
#include "platform/net/THTTPPolicy.h"

#include <algorithm>
#include <cctype>

namespace net {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char above 127 may have.
               return std::tolower(static_cast<unsigned char>(a))
                   == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::string_view THTTPPolicy::Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool THTTPPolicy::EndsConnection(unsigned status)
{
    // So 413 ends the connection, while 404 and 500 do not by this rule.
    return status >= 400 && status < 500 && status != 404;
}

bool THTTPPolicy::TransferEncodingSupported(std::string_view transferEncoding)
{
    const auto coding = Trimmed(transferEncoding);
    // Length 7 plus a matching prefix of 7 makes this a comparison of the whole value. An empty
    // value passes too.
    return coding.empty() || (coding.size() == 7 && StartsWithNoCase(coding, "chunked"));
}

std::string_view THTTPPolicy::OriginForm(std::string_view target)
{
    for (std::string_view scheme : { "http://", "https://" }) {
        if (!StartsWithNoCase(target, scheme))
            continue;
        const auto rest = target.substr(scheme.size());
        const auto path = rest.find_first_of("/?");
        if (path == std::string_view::npos)
            return "/";
        return rest[path] == '/' ? rest.substr(path) : "/"; // a query without a path: the root
    }
    return target;
}

bool THTTPPolicy::ExpectsContinue(std::string_view expect)
{
    const auto value = Trimmed(expect);
    return value.size() == 12 && StartsWithNoCase(value, "100-continue");
}

bool THTTPPolicy::IsWebSocketKey(std::string_view key)
{
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    key = Trimmed(key);
    if (key.size() != 24 || !key.ends_with("=="))
        return false;
    for (std::size_t i = 0; i < 22; ++i)
        if (alphabet.find(key[i]) == std::string_view::npos)
            return false;
    // The 16th byte fills only the top two bits of the last character.
    return std::string_view("AQgw").find(key[21]) != std::string_view::npos;
}

} // namespace net
