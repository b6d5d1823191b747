#pragma once

#include "platform/remoting/TDSOriginPolicy.h"
#include "platform/remoting/TDSTunnelAnswer.h"

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace net {
class TEventLoops;
}

namespace remoting {

class TDSServer;
class TDSSessionSupervisor;
class TDSTunnelSession;

// The framed protocol over plain HTTP requests and answers (docs/remoting-protocol.md, "Over
// HTTP"), for clients behind proxies that carry no WebSocket: a session is opened with one request,
// each later request (a step) carries one client frame with its sequence number and is answered with
// the server's next frame, or with none after the long poll. Its sessions are served by the same
// session runner, under the same supervisor, as TCP and WebSocket connections (over a
// TDSTunnelChannel each), so they have the same life, limits and errors: instances of the life cycle
// "Session" live until the session ends.
//
// The tunnel knows no HTTP server: a host hands it each request below the tunnel's path (its verb,
// the rest of the path, the fields it needs and the body) with a responder, and writes the answer
// whenever the responder is called. A step may wait up to PollTimeout for its frame, so a host must
// hold no thread for a request while it waits.
class TDSTunnel {
public:
    // The path the tunnel is served at, below the host's own prefix.
    static constexpr std::string_view Path = "/remoting/tunnel";

    // The views are the host's, valid until the responder is called (Handle looks at them before).
    struct TRequest {
        std::string_view method; // "POST", "DELETE", ...
        std::string_view path; // what follows Path: "" to open, "/<id>" for a session
        std::string_view address; // the client's, as the host saw it
        std::optional<std::string_view> sequence; // the Remoting-Sequence field, if present
        std::optional<std::string_view> origin; // the Origin field, if present
        // Who the host signed in for the request (empty on a server that asks nobody): a session
        // belongs to the user who opened it, and to another it does not exist.
        std::string_view user;
        std::string body;
    };

    explicit TDSTunnel(TDSServer& server);
    ~TDSTunnel();
    TDSTunnel(const TDSTunnel&) = delete;
    TDSTunnel& operator=(const TDSTunnel&) = delete;

    // Settings, read by Start.
    std::chrono::milliseconds PollTimeout { std::chrono::seconds(20) }; // a step's wait for its frame
    std::chrono::milliseconds IdleTimeout { std::chrono::minutes(2) }; // for the next request
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) }; // for a call-back's answer
    std::size_t MaxSessions { 4096 };
    TDSOriginPolicy OriginPolicy; // which pages may drive it, as for the WebSocket handshake

    // Throws ESocketError when the supervisor's loops cannot be had.
    void Start();
    // Ends every session (a waiting step is answered 204) and frees it; later requests are refused
    // until the next Start.
    void Stop();

    // Any request below Path; the responder is called exactly once, now or later.
    void Handle(TRequest request, TDSTunnelResponder responder);

    std::size_t SessionCount() const;

private:
    using TKey = std::uint64_t;

    TDSTunnelAnswer Open(std::string_view user, std::string_view address);
    std::shared_ptr<TDSTunnelSession> Find(std::string_view id, std::string_view user) const;
    void Forget(TKey key, const TDSTunnelSession* session);
    std::chrono::milliseconds SweepInterval() const;
    void Sweep();

    TDSServer& FServer;
    mutable std::mutex FLock;
    bool FServing { false };
    std::unordered_map<TKey, std::shared_ptr<TDSTunnelSession>> FSessions;
    std::unique_ptr<net::TEventLoops> FTimers; // runs the sweep of the long polls
    std::unique_ptr<boost::asio::steady_timer> FSweep;
    std::unique_ptr<TDSSessionSupervisor> FSupervisor;
};

} // namespace remoting
