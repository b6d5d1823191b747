#pragma once

#include "platform/net/TAccessLog.h"
#include "platform/net/THTTPMessages.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/TDSOriginPolicy.h"
#include "platform/remoting/TDSTransport.h"
#include "platform/remoting/TRESTDispatcher.h"

#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace net {
class TEventLoops;
class THTTPBudget;
class THTTPCall;
class THTTPServer;
} // namespace net

namespace remoting {

class TDSServer;
class TDSTunnel;
class TDSWebSocketConnections;

// HTTP/1.1 access to the server's classes through the REST mapping of TRESTDispatcher, on
// asynchronous Beast connections served by a few threads, each with an event loop of its own: the
// HTTP server of platform/net (net::THTTPServer, whose sessions hold the rules both HTTP servers
// keep), with REST, the WebSocket upgrade and the pages as routes of its table. Calls
// over large bodies run on a pool of worker threads, so that a long call delays no other
// connection. Every read and write has a deadline (ReadTimeout), so a client that sends half a
// request, or nothing, is cut off. It starts and stops with its server like any transport; Active is
// kept as a stored setting only. Stop is graceful: it stops accepting, closes the connections that
// wait for a request, and lets the requests in progress finish (for ReadTimeout at most), answered
// with Connection: close.
//
// The framed protocol itself, call-backs included, is served over WebSocket at WebSocketPath: each
// binary message carries one frame, and each WebSocket connection has a session of its own, served
// like a TCP connection (see TDSWebSocketConnections). A handshake whose Origin the policy refuses
// is answered 403 (so is a REST request other than GET or HEAD), and one beyond the server's
// MaxConnections 503, before any upgrade. The same protocol goes over plain HTTP requests too,
// through the tunnel at TDSTunnel::Path (one more route; its sessions are served as the WebSocket
// ones are, see TDSTunnel), for clients behind proxies that carry no WebSocket. Pages added with
// AddPage are answered to GET at their paths, with the fields of TDSPageFields.
class TDSHTTPService : public TDSTransport {
public:
    explicit TDSHTTPService(TDSServer& server);
    ~TDSHTTPService() override;

    std::uint16_t HttpPort { 8080 }; // 0: any free port, see BoundPort
    std::string BindAddress { "0.0.0.0" };
    std::string RESTContext { "rest" };
    std::uint16_t DSPort { 211 };
    bool Active { false };
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };
    unsigned ThreadCount { 0 }; // event loops; 0: one per core, at most 8
    unsigned WorkerThreads { 32 }; // methods running at once; more requests wait for a worker
    std::shared_ptr<net::TAccessLog> AccessLog; // a line for every answer, when set before Start
    // HTTPS when set before Start: REST, the pages, the WebSocket and the tunnel. Owned by the
    // server.
    const net::TTLSPolicy* TLS { nullptr };
    std::string WebSocketPath { "/remoting/ws" };
    // Which pages may open a WebSocket, use the tunnel or POST to REST: its allowed origins and the
    // server's names beyond those of its bind address, which Start adds with the bound port.
    TDSOriginPolicy OriginPolicy;
    std::chrono::milliseconds WebSocketIdleTimeout { std::chrono::minutes(2) }; // for the next request
    std::size_t MaxConnections { 100000 }; // HTTP connections at once; beyond them a 503
    // The tunnel's: a step's wait for its frame, a session's for its next request, sessions at
    // once. A call-back's answer has the ReadTimeout.
    std::chrono::milliseconds TunnelPollTimeout { std::chrono::seconds(20) };
    std::chrono::milliseconds TunnelIdleTimeout { std::chrono::minutes(2) };
    std::size_t TunnelMaxSessions { 4096 };

    // A page answered to GET at `path` (e.g. "/"), whatever the query; set before Start.
    void AddPage(const std::string& path, const std::string& contentType, std::string body);

    void Start() override;
    void Stop() override;
    std::uint16_t BoundPort() const;
    std::size_t WebSocketCount() const;
    std::size_t TunnelSessionCount() const;

private:
    void AnswerREST(net::THTTPCall call) const;
    void AnswerPage(net::THTTPCall call, const TDSHTTPResponse& page) const;
    void Upgrade(net::THTTPCall call) const;
    void Tunnel(net::THTTPCall call) const;
    TDSHTTPResponse AnswerTo(net::THTTPRequest& request) const noexcept;

    TDSServer& FServer;
    TRESTDispatcher FDispatcher;
    mutable std::mutex FLock;
    std::unique_ptr<net::TEventLoops> FLoops;
    std::unique_ptr<boost::asio::thread_pool> FWorkers;
    std::map<std::string, TDSHTTPResponse> FPages;
    std::unique_ptr<TDSWebSocketConnections> FWebSockets;
    std::unique_ptr<TDSTunnel> FTunnel;
    std::unique_ptr<net::THTTPBudget> FBudget;
    std::unique_ptr<net::THTTPServer> FHTTP;
    std::uint16_t FBoundPort { 0 };
    TDSOriginPolicy FOrigins; // OriginPolicy as Start completed it
};

} // namespace remoting
