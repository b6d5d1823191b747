#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace net {

// What both HTTP servers (wordserver's HTTP service and webhost) do alike with a request.
class THTTPPolicy {
public:
    // Out of descriptors, accept fails at once: a listener waits this long before it tries again.
    static constexpr std::chrono::milliseconds AcceptRetryDelay { 50 };

    // A connection the server closes still reads, and drops, what the client sends meanwhile, for at
    // most this long: closing a socket with unread bytes would reset the connection, and the reset
    // could destroy the answer on its way.
    static constexpr std::chrono::seconds LingerTimeout { 2 };

    // The bytes of a request's head; its chunk extensions and its trailer count against it too, so
    // that whatever a request makes the server hold besides its body stays within this.
    static constexpr std::uint32_t HeaderLimit = 8 * 1024;

    // What a client is told of a fault of ours, whose text goes to the log and not on the wire.
    static constexpr std::string_view InternalError = "Internal server error";
    static constexpr std::string_view InternalErrorBody = R"({"error":"Internal server error"})";

    // A field value or a list entry without the spaces and tabs around it.
    static std::string_view Trimmed(std::string_view text);

    // A client whose request was refused (a bad verb, path, escape or size) is not trusted with the
    // connection any longer: every 4xx but 404 ends it.
    static bool EndsConnection(unsigned status);

    // Only plain chunked framing is read; any other transfer coding ("gzip, chunked") is refused with
    // 501, since the body would be taken for what it is not.
    static bool TransferEncodingSupported(std::string_view transferEncoding);

    // The origin form of a request target: "http://host:port/p?q" (the absolute form) -> "/p?q";
    // "http://host" and "http://host?q" -> "/"; any other target as it is.
    static std::string_view OriginForm(std::string_view target);

    // Whether Expect asks for "100 Continue" before the body is sent.
    static bool ExpectsContinue(std::string_view expect);

    // A Sec-WebSocket-Key is 16 bytes in base64: 22 characters of the alphabet, the last of them one
    // whose low bits are zero, and "==".
    static bool IsWebSocketKey(std::string_view key);
};

} // namespace net
