#pragma once

#include "platform/cmdline/TCommandLine.h"
#include "wordserver/ServerContainer.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace wordserver {

struct TConsoleOptions {
    TServerPorts ports;
    std::string bindAddress { "0.0.0.0" };
    bool noConsole { false }; // serve until SIGINT or SIGTERM instead of waiting for Escape
    bool background { false }; // started in the background: served as with noConsole
    bool log { false }; // the service log on standard error in console mode too
    std::string accessLog; // a file, or "-" for standard output
    std::string logFile; // the log appended to this file instead of standard error
    std::string allowOrigins; // further origins whose pages may drive the server, comma-separated
    std::vector<std::string> serverNames; // the names it is known by beyond the machine's
    std::size_t maxConnections { 100000 }; // TCP and WebSocket together
    std::string tlsCert, tlsKey; // PEM files; both or neither
    std::shared_ptr<net::TTLSPolicy> tls; // read from them by ParseArguments
    std::string users; // the users file: every transport signs in
    std::shared_ptr<signin::TSignIn> signIn; // read from it by ParseArguments
    std::string bindNote; // why the bind address is not the one asked for
};

// --tcp-port N, --http-port N, --bind ADDRESS, --no-console, --log, --access-log FILE, --log-file FILE,
// --allow-origin ORIGINS, --server-name NAMES (repeatable), --max-connections N, --tls-cert FILE,
// --tls-key FILE, --users FILE, --help, --version. Fills the options, or says how the program ends
// instead (usage, version, refusal; a certificate, key or users file that cannot be used is refused
// with exit code 2, and so is --users without TLS on an address that is not loopback).
std::optional<cmdline::TCommandLineExit> ParseArguments(
    int argc, const char* const* argv, TConsoleOptions& options);

// A process started in the background of an interactive shell (`wordserver &`): its terminal
// belongs to another process group, and reading from it or changing its mode would stop it.
bool InBackground(int terminal);

// Makes the container (the server starts with it), prints the banner and the ports, waits for
// Escape on the terminal (or for SIGINT / SIGTERM), then stops the server. The server is stopped
// and the container freed however the wait ends; errors go on to the caller. In service mode
// (noConsole, or background) it serves without the terminal until a stop signal
// and logs its start and stop. SIGHUP opens the log files again and reads the TLS pair and the users
// file again, in either mode.
void RunConsoleServer(const TConsoleOptions& options, std::ostream& out);

} // namespace wordserver
