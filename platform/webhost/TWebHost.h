#pragma once

#include "platform/net/TAccessLog.h"
#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPServer.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/webhost/TExtension.h"
#include "platform/webhost/TMemoryTrim.h"
#include "platform/webhost/TRequestRunner.h"

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

namespace signin {
class TSignIn;
}

namespace webhost {

// The web server: loads one extension and routes every request on its port to it, on the HTTP
// server of platform/net (net::THTTPServer), whose one route hands the request to the request
// runner and the answer back from the thread that completes it.
class TWebHost {
public:
    static constexpr unsigned short DefaultPort = 8081;
    // Event loops, one thread each, that do the network I/O; the extension is called by the request
    // runner (see TRequestRunner for on which threads).
    static constexpr int IoThreadCount = 4;
    // How long responses still due after TerminateExtension may take to go out.
    static constexpr std::chrono::seconds DrainTimeout { 10 };

    static constexpr const char* DefaultAddress = "127.0.0.1";
    // A client that sends nothing for this long, or takes longer to send a request, is dropped.
    static constexpr std::chrono::seconds ReadTimeout { 30 };
    // Request bodies beyond this size are refused.
    static constexpr std::uint64_t BodyLimit = 8 * 1024 * 1024;
    // Connections at once; beyond them a connection is answered 503 and closed.
    static constexpr std::size_t DefaultMaxConnections = 100000;

    // Loads the extension (GetExtensionVersion) and opens the port on the given address (numeric,
    // IPv4 or IPv6); port 0 takes any free one. Throws if either fails. With an access log, every
    // answer is written to it; with a TLS policy, it serves HTTPS; with a sign-in, every request signs
    // in first (HTTP Basic), and the extension learns who through AUTH_USER and REMOTE_USER.
    TWebHost(const std::string& extensionPath, const std::string& address, unsigned short port,
        std::shared_ptr<net::TAccessLog> accessLog = nullptr,
        std::size_t maxConnections = DefaultMaxConnections, std::shared_ptr<net::TTLSPolicy> tls = nullptr,
        std::shared_ptr<signin::TSignIn> signIn = nullptr);
    ~TWebHost();

    unsigned short Port() const { return FServer->Port(); }
    const TExtension& Extension() const { return *FExtension; }

    // Serves until SIGINT or SIGTERM arrives; SIGHUP meanwhile opens the log files again (OnHangUp). Then it
    // stops accepting, answers the requests under way (a request still arriving has until its read timeout)
    // with "Connection: close", closes the connections that wait for a next request, calls TerminateExtension
    // and lets the responses still due go out. False if some request was still unfinished at the end; the
    // extension is then still at work and must not be unloaded.
    bool Run();

private:
    bool Shutdown();
    void WaitForHangUp();
    // SIGHUP: the one place where the running host takes up its files again, the TLS pair too.
    void OnHangUp();
    void Call(net::THTTPCall call);

    std::shared_ptr<net::TAccessLog> FAccessLog;
    std::shared_ptr<net::TTLSPolicy> FTLS; // outlives the server, whose connections use it
    std::shared_ptr<signin::TSignIn> FSignIn; // null: everyone may come in
    std::unique_ptr<TExtension> FExtension;
    // Made once the loops are, and freed after them: what is still queued on them refers to it.
    std::unique_ptr<net::THTTPServer> FServer;
    net::TEventLoops FLoops;
    // Made with the host, so that a stop signal that comes before Run waits for it instead of ending
    // the process.
    boost::asio::signal_set FSignals { FLoops[0], SIGINT, SIGTERM };
    // Likewise: a SIGHUP (logrotate's) before Run would otherwise end the process.
    boost::asio::signal_set FHangUp { FLoops[0], SIGHUP };
    TMemoryTrim FMemory;
    TRequestRunner FRunner;
};

} // namespace webhost
