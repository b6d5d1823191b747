#pragma once

#include <string_view>

namespace webapp {

// Whether a request path matches a dispatch mask: '*' stands for any run of characters, '?' for any
// one, letters match without regard to case. A mask is taken from the root of the path, so
// "remoting*" and "/remoting*" both match "/remoting/rest/...".
bool PathMatches(std::string_view mask, std::string_view path);

} // namespace webapp
