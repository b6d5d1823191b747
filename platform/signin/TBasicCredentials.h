#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace signin {

// The credentials of an HTTP "Authorization: Basic <base64(name:password)>" field (RFC 7617): the
// scheme in any case, the name up to the first ':', the password all the rest, UTF-8 as sent.
struct TBasicCredentials {
    std::string name;
    std::string password;

    // Nothing when the field is not Basic or its token is not base64 of "name:password".
    static std::optional<TBasicCredentials> Parse(std::string_view field);
};

} // namespace signin
