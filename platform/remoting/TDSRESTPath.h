#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace remoting {

// A REST request path "/<context>/<rest context>/<Class>/<Method>/<arg>/<arg>..." taken apart.
// Segments are percent-decoded and must then be UTF-8. After the method every segment is one
// string argument, so ".../ReverseString/" passes one empty string and ".../ReverseString" none.
// A query ("?...") is ignored.
struct TDSRESTPath {
    std::string className;
    std::string methodName;
    std::vector<std::string> args;

    // Fails with EMethodNotFound when the path is not under the contexts or names no method, and
    // with EProtocolError for a bad escape or bytes that are not UTF-8.
    static TDSRESTPath Parse(std::string_view target, std::string_view context, std::string_view restContext);
};

// "%41b%20c" -> "Ab c". A '%' not followed by two hex digits fails with EProtocolError.
std::string PercentDecode(std::string_view segment);
// True for well-formed UTF-8; surrogate code points are allowed, so every UTF-16 string can travel.
bool IsUtf8(std::string_view bytes);

} // namespace remoting
