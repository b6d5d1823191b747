#include "wordserver/ConsoleServer.h"

#include "platform/net/TAllocatorPolicy.h"
#include "platform/net/TDescriptorLimit.h"
#include "platform/net/TSignInBinding.h"
#include "platform/remoting/TDSOriginPolicy.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "platform/signin/TSignIn.h"
#include "wordserver/EscapeKey.h"
#include "wordserver/TRawTerminal.h"
#include "wordserver/TServerSignals.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace wordserver {

namespace {

bool Readable(int fd, int timeoutMs)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, timeoutMs) > 0;
}

// Reads what the terminal has for us; a key's escape sequence arrives in one piece, but give a
// trailing ESC a moment in case the rest of its sequence is still on the way.
std::string ReadKeys(int fd)
{
    std::string keys;
    do {
        char buffer[256];
        auto n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw rtl::LastOSError();
        if (n == 0)
            throw rtl::EOSError("Console input ended");
        keys.append(buffer, static_cast<std::size_t>(n));
    } while (keys.back() == '\x1b' && Readable(fd, 30));
    return keys;
}

// SIGHUP: the one place where a running server takes up its files again. logrotate has moved the
// log file and the access log away, and both are opened again by their names; a server that cannot
// open one goes on writing to the old one, and says so. A renewed certificate and key are read
// again: new connections get them, those under way keep theirs; a pair that cannot be used leaves
// the old one in use.
void OnHangUp(const TServerSettings& settings)
{
    using TPriority = rtl::TLog::TPriority;
    if (!rtl::TLog::Reopen())
        rtl::TLog::Write(
            TPriority::Error, "wordserver: cannot open the log file again; it goes on in the old one");
    if (settings.accessLog && !settings.accessLog->Reopen())
        rtl::TLog::Write(
            TPriority::Error, "wordserver: cannot open the access log again; it goes on in the old one");
    rtl::TLog::Write("wordserver: SIGHUP: log files opened again");
    // A users file that cannot be used now leaves the old users in, and the sign-in says why.
    if (settings.signIn && !settings.signIn->Reload())
        rtl::TLog::Write("wordserver: SIGHUP: users file read again");
    if (!settings.tls)
        return;
    if (auto failure = settings.tls->Reload())
        rtl::TLog::Write(
            TPriority::Error, "wordserver: SIGHUP: the TLS certificate stays as it was: " + *failure);
    else
        rtl::TLog::Write("wordserver: SIGHUP: TLS certificate and key read again");
}

// Waits for a stop signal, handling SIGHUP on the way.
void WaitForStop(const TServerSignals& signals, const TServerSettings& settings)
{
    while (signals.Wait() == TServerSignals::TSignal::HangUp)
        OnHangUp(settings);
}

// Waits for a key-down of Escape on the terminal, or for a stop signal; every other key is
// read and ignored.
void WaitForEscape(int input, const TServerSignals& signals, const TServerSettings& settings)
{
    TRawTerminal raw(input);
    for (;;) {
        pollfd fds[] = { { input, POLLIN, 0 }, { signals.Fd(), POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw rtl::LastOSError();
        }
        if (fds[1].revents) {
            const auto signal = signals.Take();
            if (signal == TServerSignals::TSignal::Stop)
                return;
            if (signal == TServerSignals::TSignal::HangUp)
                OnHangUp(settings);
        }
        if (fds[0].revents && IsEscapeKeyDown(ReadKeys(input)))
            return;
    }
}

std::string Endpoint(const std::string& address, std::uint16_t port)
{
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ':' + std::to_string(port);
}

// Descriptors that the server holds besides its connections: listeners, event loops, the console,
// files; and a share of the limit for HTTP connections.
std::uint64_t DescriptorMargin(std::uint64_t limit)
{
    return 64 + limit / 32;
}

// The connections the descriptor limit leaves room for: a server that accepted more would find no
// descriptor for its HTTP connections and files.
std::size_t RoomForConnections(std::uint64_t limit)
{
    const auto margin = DescriptorMargin(limit);
    return static_cast<std::size_t>(
        limit > 2 * margin ? limit - margin : std::max<std::uint64_t>(1, limit / 2));
}

// Logs it when the limit of connections is lowered to what the descriptor limit leaves room for.
void LogLoweredLimit(std::uint64_t limit, std::size_t wanted)
{
    const auto room = RoomForConnections(limit);
    if (wanted > room)
        rtl::TLog::Write(rtl::TLog::TPriority::Warning,
            "wordserver: the descriptor limit of " + std::to_string(limit) + " leaves room for "
                + std::to_string(room) + " connections: MaxConnections is lowered from "
                + std::to_string(wanted) + " to " + std::to_string(room)
                + " (raise the limit with ulimit -n)");
}

} // namespace

std::optional<cmdline::TCommandLineExit> ParseArguments(
    int argc, const char* const* argv, TConsoleOptions& options)
{
    cmdline::TCommandLine line("wordserver", "[options]",
        "The string service over TCP and HTTP. Without options it serves TCP on port 211 and HTTP on\n"
        "port 8080 on all IPv4 interfaces, without authentication, until Escape is pressed.");
    line.Port("tcp-port", "the TCP port (211; 0 takes a free one)", options.ports.tcp);
    line.Port("http-port", "the HTTP port (8080; 0 takes a free one)", options.ports.http);
    std::string bindGiven;
    line.Address("bind", "the address both listeners bind (0.0.0.0; :: for IPv6 as well)", bindGiven);
    line.Flag("no-console", "serve until SIGINT or SIGTERM, without the terminal, logging to stderr",
        options.noConsole);
    line.Flag("log", "log to stderr in console mode too", options.log);
    line.Text("access-log", "FILE", "log every HTTP request to FILE (- for stdout)", options.accessLog);
    line.Text("log-file", "FILE", "append the log to FILE instead of stderr (opened again on SIGHUP)",
        options.logFile);
    // Checked here, so that an entry that is no origin ends the start with why, and not a page's
    // handshake later with a 403.
    line.Checked("allow-origin", "ORIGINS",
        "let pages of these origins (comma-separated, e.g. http://app.example:8000; * for any) open "
        "WebSockets and POST; only the server's own may by default",
        [&options](const std::string& value) {
            remoting::TDSOriginPolicy::ParseList(value);
            options.allowOrigins = value;
        });
    line.Repeatable("server-name", "NAMES",
        "a name the server is known by besides its addresses, localhost and the host name, with the "
        "port its pages come from if not the HTTP port (comma-separated or repeated, e.g. "
        "words.example:443); pages of its own names may drive it",
        [&options](const std::string& value) {
            const auto names = remoting::TDSOriginPolicy::ParseNames(value);
            options.serverNames.insert(options.serverNames.end(), names.begin(), names.end());
        });
    line.Count("max-connections",
        "serve at most N connections, TCP and WebSocket together (100000; lowered to what the descriptor "
        "limit leaves room for)",
        options.maxConnections);
    line.Text("tls-cert", "FILE", "serve TLS on both ports with this certificate (PEM, with its chain)",
        options.tlsCert);
    line.Text("tls-key", "FILE", "the certificate's private key (PEM); read again on SIGHUP", options.tlsKey);
    line.Text("users", "FILE",
        "let in only the users of FILE (name:hash lines, yescrypt or SHA-512 crypt hashes); read again "
        "on SIGHUP. Without TLS the server listens on loopback only",
        options.users);
    if (auto exit = line.Parse(argc, argv))
        return exit;
    if (!bindGiven.empty())
        options.bindAddress = bindGiven;
    const auto refuse = [](const std::string& why) {
        return cmdline::TCommandLineExit { cmdline::TCommandLine::UsageError, "wordserver: " + why + '\n' };
    };
    try {
        options.tls = net::TTLSPolicy::FromFiles(options.tlsCert, options.tlsKey);
    } catch (const net::ETLSSetup& e) {
        return refuse(e.what());
    }
    if (options.users.empty())
        return std::nullopt;
    try {
        options.signIn = std::make_shared<signin::TSignIn>(options.users);
    } catch (const signin::EUsersFileError& e) {
        return refuse(e.Message());
    }
    auto binding = net::TSignInBinding::For(options.bindAddress, !bindGiven.empty(), options.tls != nullptr);
    if (!binding.refusal.empty())
        return refuse(binding.refusal);
    options.bindAddress = binding.address;
    options.bindNote = binding.note;
    return std::nullopt;
}

bool InBackground(int terminal)
{
    if (!::isatty(terminal))
        return false;
    const pid_t foreground = ::tcgetpgrp(terminal);
    return foreground >= 0 && foreground != ::getpgrp();
}

void RunConsoleServer(const TConsoleOptions& options, std::ostream& out)
{
    TServerSignals signals; // before the server's threads exist, so that they inherit the mask
    const auto descriptors = net::TDescriptorLimit::RaiseToHard();
    net::TAllocatorPolicy::Apply();
    TServerSettings settings { options.ports, options.bindAddress,
        options.accessLog.empty() ? nullptr : std::make_shared<net::TAccessLog>(options.accessLog),
        remoting::TDSOriginPolicy::ParseList(options.allowOrigins), options.serverNames,
        std::min(options.maxConnections, RoomForConnections(descriptors)), options.tls, options.signIn };
    auto container = std::make_unique<TServerContainer3>(settings);
    auto& server = container->DSServer1;
    struct TStopGuard {
        remoting::TDSServer& server;
        ~TStopGuard()
        {
            server.Stop();
            rtl::TLog::Write("wordserver: stopped");
        }
    } stop { server };

    const auto tcpPort = container->DSTCPServerTransport1.BoundPort();
    const auto httpPort = container->DSHTTPService1.BoundPort();
    out << "Marrowind Server" << std::endl;
    out << "TCP/IP port " << tcpPort << std::endl;
    out << "HTTP port " << httpPort << std::endl;
    server.Start();
    const std::string secure = options.tls ? " (TLS)" : "";
    rtl::TLog::Write("wordserver: serving TCP" + secure + " on " + Endpoint(options.bindAddress, tcpPort)
        + " and HTTP" + secure + " on " + Endpoint(options.bindAddress, httpPort));
    if (options.background)
        rtl::TLog::Write("wordserver: started in the background: serving without the terminal until SIGINT "
                         "or SIGTERM, as with --no-console");
    LogLoweredLimit(descriptors, options.maxConnections);
    if (!options.bindNote.empty())
        rtl::TLog::Write(rtl::TLog::TPriority::Warning, "wordserver: " + options.bindNote);
    if (options.signIn)
        rtl::TLog::Write(
            "wordserver: every transport asks for a user name and password (" + options.users + ")");
    if (options.noConsole || options.background)
        return WaitForStop(signals, settings);
    out << "Press ESC to stop the server" << std::endl;
    WaitForEscape(STDIN_FILENO, signals, settings);
}

} // namespace wordserver
