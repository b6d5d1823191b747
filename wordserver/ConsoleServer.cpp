#include "wordserver/ConsoleServer.h"

#include "platform/net/TDescriptorLimit.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "wordserver/EscapeKey.h"
#include "wordserver/TRawTerminal.h"
#include "wordserver/TStopSignals.h"

#include <charconv>
#include <iostream>
#include <memory>
#include <ostream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace wordserver {

namespace {

std::uint16_t PortArgument(const char* option, const char* text)
{
    std::string_view value = text ? text : "";
    unsigned port = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || port > 65535)
        throw rtl::EArgumentException(
            std::string(option) + " needs a port number from 0 to 65535, not \"" + std::string(value) + "\"");
    return static_cast<std::uint16_t>(port);
}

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

// Waits for a key-down of Escape on the terminal, or for a stop signal; every other key is
// read and ignored.
void WaitForEscape(int input, const TStopSignals& signals)
{
    TRawTerminal raw(input);
    for (;;) {
        pollfd fds[] = { { input, POLLIN, 0 }, { signals.Fd(), POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            throw rtl::LastOSError();
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents && IsEscapeKeyDown(ReadKeys(input)))
            return;
    }
}

// Descriptors that the server holds besides its connections: listeners, event loops, the console.
constexpr std::uint64_t kOwnDescriptors = 64;

// Says so when the descriptor limit leaves the TCP transport short of its MaxConnections; the
// banner stays as it is, so the note goes to the log, or to standard error while the log is off.
void ReportDescriptorShortfall(std::uint64_t limit, const TServerContainer3& container)
{
    const auto connections = container.DSTCPServerTransport1.MaxConnections;
    const auto note = net::TDescriptorLimit::Shortfall(
        limit, connections + kOwnDescriptors, "MaxConnections " + std::to_string(connections));
    if (note.empty())
        return;
    if (rtl::TLog::Enabled())
        rtl::TLog::Write(note);
    else
        std::cerr << note << std::endl;
}

} // namespace

TConsoleOptions ParseArguments(int argc, const char* const* argv)
{
    TConsoleOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--tcp-port" || arg == "--http-port") {
            (arg == "--tcp-port" ? options.ports.tcp : options.ports.http) = PortArgument(argv[i], value);
            ++i;
        } else if (arg == "--no-console")
            options.noConsole = true;
        else
            throw rtl::EArgumentException(
                "Unknown option \"" + std::string(arg) + "\"; use --tcp-port N, --http-port N, --no-console");
    }
    return options;
}

void RunConsoleServer(const TConsoleOptions& options, std::ostream& out)
{
    TStopSignals signals; // before the server's threads exist, so that they inherit the mask
    const auto descriptors = net::TDescriptorLimit::RaiseToHard();
    auto container = std::make_unique<TServerContainer3>(options.ports);
    auto& server = container->DSServer1;
    struct TStopGuard {
        remoting::TDSServer& server;
        ~TStopGuard() { server.Stop(); }
    } stop { server };

    out << "Marrowind Server" << std::endl;
    out << "TCP/IP port " << container->DSTCPServerTransport1.BoundPort() << std::endl;
    out << "HTTP port " << container->DSHTTPService1.BoundPort() << std::endl;
    server.Start();
    if (options.noConsole) {
        ReportDescriptorShortfall(descriptors, *container);
        return signals.Wait();
    }
    out << "Press ESC to stop the server" << std::endl;
    ReportDescriptorShortfall(descriptors, *container);
    WaitForEscape(STDIN_FILENO, signals);
}

} // namespace wordserver
