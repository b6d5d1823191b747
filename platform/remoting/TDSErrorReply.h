#pragma once

#include "platform/remoting/TRESTDispatcher.h"

#include <string>
#include <string_view>

namespace remoting {

// What a failed request or call tells its client, written once for every transport: an Error frame
// over TCP and WebSocket, a status with an {"error": ...} body over HTTP. The system's own errors
// travel as they are (their class name and message are meant for the client) and leave the
// connection in use. Anything else is a fault of ours: its text is logged, not sent, the client is
// told "Internal server error", and the connection ends, since nothing says the session's objects
// are still sound.
struct TDSErrorReply {
    enum class TEffect {
        Lost, // the peer is gone: there is no one to tell
        KeepsConnection,
        EndsConnection,
    };

    TEffect effect { TEffect::KeepsConnection };
    unsigned status { 500 };
    std::string className;
    std::string message;

    // Inside a catch block: the reply to the exception in flight. Faults, and protocol errors, are
    // logged as "<logName>: ...".
    static TDSErrorReply ForCurrentException(std::string_view logName) noexcept;

    // The Error frame of the protocol.
    std::string Frame() const;
    // The HTTP answer: the status and {"error":"<message>"}.
    TDSHTTPResponse Response() const;
    // The same answer for any status and message, for refusals that are no exception.
    static TDSHTTPResponse Response(unsigned status, std::string_view message);
};

} // namespace remoting
