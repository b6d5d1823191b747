#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// Percent-escapes in request targets ("%41b%20c" -> "Ab c"), decoded in one place for both servers.
class TPercentEncoding {
public:
    // Nothing when a '%' is not followed by two hex digits: the REST mapping refuses such a path.
    static std::optional<std::string> Decoded(std::string_view text);

    // A '%' that starts no escape stays as it is: how a web server reads a path for its extension.
    static std::string DecodedLeniently(std::string_view text);

    // The value of a hex digit of either case, or -1; JSON's \uXXXX escapes use it too.
    static int HexDigit(char c);
};

} // namespace net
