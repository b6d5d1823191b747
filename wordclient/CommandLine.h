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
    bool http { false };
    std::string path;
    bool tls { false };
    std::string caFile; // with tls: the CA that signs the server's certificate, not the system's
    std::string user; // signs in as this user; the password is asked in a dialog
};

// --host NAME and --port N (1 to 65535) point the connection at a server elsewhere; --protocol
// tcp|http chooses the server's TCP port (the default) or the tunnel on its HTTP port, --path
// PREFIX the prefix under which a host mounts the service (http only); --tls speaks TLS to the
// server, whose certificate is checked against the system's trust store or --ca FILE, and must be
// for the host. --user NAME signs in on a server that asks for it; the password is asked in a
// dialog, never taken from the command line, and without TLS only a server on this machine is
// given it.
void AddOptions(cmdline::TCommandLine& line, TServerOptions& options);

// Applies the options as read; without them the driver's defaults stay (port 211 for tcp, 8080 for
// http).
void ApplyCommandLine(const TServerOptions& options, remoting::TSQLConnection& connection);

} // namespace wordclient
