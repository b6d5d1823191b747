#pragma once

#include "platform/remoting/TDSChannel.h"
#include "platform/remoting/TDSSession.h"

#include <memory>
#include <optional>
#include <string>

namespace remoting {

class TDSServer;
struct TDSErrorReply;

// Runs the session of one connection, whatever transport carries its frames (a TCP socket or
// WebSocket messages): prepares and calls requests one after another, with the call-backs of a
// call on the same connection. The session, with every instance the connection made, lives
// exactly as long as the runner. The runner holds no thread of its own: whoever drives it (see
// TDSSessionSupervisor) calls ServeCalls once a request has begun, on a thread of its choosing.
class TDSSessionRunner {
public:
    TDSSessionRunner(TDSServer& server, std::unique_ptr<TDSChannel> channel);

    enum class TAfter {
        Served, // calls were served; the connection waits for the next request
        Quiet, // nothing but a ping came; the connection waits on as before
        Ended, // the connection is over: Finish it
    };

    // Serves the request that has begun, and every request that follows within `backToBack` of
    // the last answer. Never throws: errors are answered as TDSErrorReply says.
    TAfter ServeCalls(std::chrono::milliseconds backToBack) noexcept;
    // Closes the connection; after an error frame of ours, so that the client reads it.
    void Finish() noexcept;

    TDSChannel& Channel() { return *FChannel; }
    void Shutdown() noexcept { FChannel->Shutdown(); }

private:
    bool ServeOne(std::chrono::milliseconds wait) noexcept;
    // The frame that answers the request.
    std::string Serve(const protocol::TFrame& frame);
    std::string Prepare(std::string_view text);
    std::string Call(std::string_view body);
    std::string SignIn(std::string_view body);
    void RequireSignIn() const;
    void Reply(const TDSErrorReply& reply) noexcept;

    TDSServer& FServer;
    std::unique_ptr<TDSChannel> FChannel;
    TDSSession FSession;
    // Who signed in: set from the start when the transport signed the connection in itself.
    std::optional<std::string> FUser;
    bool FLost { false }; // the peer is gone: no error frame of ours waits to be read
};

} // namespace remoting
