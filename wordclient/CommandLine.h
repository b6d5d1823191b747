#pragma once

#include "platform/cmdline/TCommandLine.h"
#include "platform/remoting/TSQLConnection.h"

#include <cstdint>
#include <string>

namespace wordclient {

// Where the connection goes when the command line says so; empty and 0 leave the driver's defaults.
struct TServerOptions {
    std::string host;
    std::uint16_t port { 0 };
};

// --host NAME and --port N (1 to 65535) point the connection at a server elsewhere.
void AddOptions(cmdline::TCommandLine& line, TServerOptions& options);

// Applies --host and --port as read; without them the driver's defaults stay.
void ApplyCommandLine(const TServerOptions& options, remoting::TSQLConnection& connection);

} // namespace wordclient
