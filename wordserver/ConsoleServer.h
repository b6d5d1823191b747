#pragma once

#include "wordserver/ServerContainer.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace wordserver {

struct TConsoleOptions {
    TServerPorts ports;
    bool noConsole { false }; // serve until SIGINT or SIGTERM instead of waiting for Escape
    std::vector<std::string> allowedOrigins; // further pages that may open WebSockets
};

// "--tcp-port N", "--http-port N", "--no-console", "--allow-origin ORIGIN" (repeatable); anything
// else fails with EArgumentException.
TConsoleOptions ParseArguments(int argc, const char* const* argv);

// Makes the container (the server starts with it), prints the banner and the ports, waits for
// Escape on the terminal (or for SIGINT / SIGTERM), then stops the server. The server is stopped
// and the container freed however the wait ends; errors go on to the caller.
void RunConsoleServer(const TConsoleOptions& options, std::ostream& out);

} // namespace wordserver
