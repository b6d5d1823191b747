#pragma once

#include "platform/net/THTTPMessages.h"

#include <memory>
#include <optional>
#include <string>

struct ssl_st;

namespace net {

class THTTPSession;

// A request handed to a route's handler, and the way back to its connection. The handler does no
// I/O: it answers at once, on the event loop, or hands the call to another thread (a worker, a
// request runner) that answers later. Answer gives the connection back and leaves the call empty,
// so that whatever still holds the call (a worker's task, a completion) holds nothing of the
// connection: the connection ends on its own event loop, never on the thread that answered. A call
// that goes without an answer is answered 500.
class THTTPCall {
public:
    explicit THTTPCall(std::shared_ptr<THTTPSession> session);
    THTTPCall(THTTPCall&&) noexcept = default;
    THTTPCall& operator=(THTTPCall&&) noexcept;
    ~THTTPCall();

    // The request, until the call is answered; a handler may move it away.
    THTTPRequest& Request() const;
    const std::string& RemoteAddress() const;
    unsigned short LocalPort() const;
    // Who signed in for this request; empty on a server that asks nobody.
    const std::string& User() const;
    // Bytes came after the request, before its answer (a client that does not wait).
    bool Pipelined() const;
    bool Answered() const { return !FSession; }

    // From any thread, once. The session sets the version and keep-alive; the rest is the handler's
    // (status, fields, body, length). `hold` is kept until the answer has been written.
    void Answer(THTTPResponse response, std::shared_ptr<void> hold = {});

    // On the event loop, in the handler: the connection leaves the server (a WebSocket upgrade) as a
    // descriptor of its own, with nothing read past the request. Nothing if it could not be released.
    // Over TLS the connection's TLS state goes with it, reading and writing on the descriptor now.
    struct TDetached {
        int descriptor;
        bool v6;
        std::shared_ptr<ssl_st> tls {};
    };
    std::optional<TDetached> Detach();

private:
    std::shared_ptr<THTTPSession> FSession;
};

} // namespace net
