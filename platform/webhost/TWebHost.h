#pragma once

#include "platform/net/TAccessLog.h"
#include "platform/net/TEventLoops.h"
#include "platform/webhost/TExtension.h"
#include "platform/webhost/TListener.h"
#include "platform/webhost/TMemoryTrim.h"
#include "platform/webhost/TRequestRunner.h"
#include "platform/webhost/TSessionSet.h"

#include <boost/asio/signal_set.hpp>
#include <csignal>
#include <memory>
#include <string>

namespace webhost {

// The web server: loads one extension and routes every request on its port to it.
class TWebHost {
public:
    static constexpr unsigned short DefaultPort = 8081;
    // Event loops, one thread each, that do the network I/O; the extension runs on the request
    // runner's threads.
    static constexpr int IoThreadCount = 4;
    // How long responses still due after TerminateExtension may take to go out.
    static constexpr std::chrono::seconds DrainTimeout { 10 };

    static constexpr const char* DefaultAddress = "127.0.0.1";

    // Loads the extension (GetExtensionVersion) and opens the port on the given address (numeric,
    // IPv4 or IPv6); port 0 takes any free one. Throws if either fails. With an access log, every
    // answer is written to it.
    TWebHost(const std::string& extensionPath, const std::string& address, unsigned short port,
        std::shared_ptr<net::TAccessLog> accessLog = nullptr);
    ~TWebHost();

    unsigned short Port() const { return FListener->Port(); }
    const TExtension& Extension() const { return *FExtension; }

    // Serves until SIGINT or SIGTERM arrives. Then it stops accepting, answers the requests under way
    // (a request still arriving has until its read timeout) with "Connection: close", closes the
    // connections that wait for a next request, calls TerminateExtension and lets the responses still
    // due go out. False if some request was still unfinished at the end; the extension is then still
    // at work and must not be unloaded.
    bool Run();

private:
    bool Shutdown();

    std::shared_ptr<net::TAccessLog> FAccessLog;
    std::unique_ptr<TExtension> FExtension;
    TSessionSet FSessions;
    net::TEventLoops FLoops;
    // Made with the host, so that a stop signal that comes before Run waits for it instead of ending
    // the process.
    boost::asio::signal_set FSignals { FLoops[0], SIGINT, SIGTERM };
    TMemoryTrim FMemory;
    TRequestRunner FRunner;
    std::shared_ptr<TListener> FListener;
};

} // namespace webhost
