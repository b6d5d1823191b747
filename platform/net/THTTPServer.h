#pragma once

#include "platform/net/THTTPConnections.h"
#include "platform/net/THTTPRoutes.h"
#include "platform/net/THTTPSettings.h"
#include "platform/net/TListenerSetup.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstdint>
#include <memory>

namespace net {

class TEventLoops;
class THTTPListener;

// An HTTP server on a set of event loops that its owner runs: a listener, a session per connection
// (THTTPSession, the rules of both servers) and a route table. The owner stops the loops after
// Stop, and frees them before the server: what is still queued on them refers to it.
class THTTPServer {
public:
    THTTPServer(const TEventLoops& loops, THTTPSettings settings, THTTPRoutes routes);
    ~THTTPServer();
    THTTPServer(const THTTPServer&) = delete;
    THTTPServer& operator=(const THTTPServer&) = delete;

    // Opens the port (0: any free one); a failure says which step failed.
    TListenerSetup::TFailure Listen(const boost::asio::ip::tcp::endpoint& endpoint);
    std::uint16_t Port() const { return FPort; }
    // Accepts, once the loops run.
    void Start();
    // Stops accepting; connections that wait for a request close at once, those in the middle of
    // one are answered first, with Connection: close. Waits for them all to end; false if some were
    // left when the patience ran out. The loops must run meanwhile.
    bool Stop(std::chrono::milliseconds patience);

    std::size_t ConnectionCount() const { return FConnections.Count(); }

private:
    const TEventLoops& FLoops;
    const THTTPSettings FSettings;
    const THTTPRoutes FRoutes;
    THTTPConnections FConnections;
    std::shared_ptr<THTTPListener> FListener;
    std::uint16_t FPort { 0 };
};

} // namespace net
