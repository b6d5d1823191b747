#pragma once

#include "platform/webhost/TEventLoops.h"
#include "platform/webhost/TExtension.h"
#include "platform/webhost/TListener.h"
#include "platform/webhost/TMemoryTrim.h"
#include "platform/webhost/TRequestRunner.h"
#include "platform/webhost/TSessionSet.h"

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

    // Loads the extension (GetExtensionVersion) and opens the port on the loopback interface; port 0
    // takes any free one. Throws if either fails.
    TWebHost(const std::string& extensionPath, unsigned short port);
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

    std::unique_ptr<TExtension> FExtension;
    TSessionSet FSessions;
    TEventLoops FLoops;
    TMemoryTrim FMemory;
    TRequestRunner FRunner;
    std::shared_ptr<TListener> FListener;
};

} // namespace webhost
