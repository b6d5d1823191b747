// webhost [options] [<extension.so>]: a web server that loads one extension and hands it every
// request. Without an extension it loads the Orvanel.so installed (or built) next to it.

#include "platform/cmdline/TCommandLine.h"
#include "platform/net/TAllocatorPolicy.h"
#include "platform/net/TDescriptorLimit.h"
#include "platform/net/TSignInBinding.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "platform/signin/TSignIn.h"
#include "platform/webhost/TWebHost.h"

#include <boost/system/system_error.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TArguments {
    std::string Extension;
    std::string LogFile;
    std::string Address = webhost::TWebHost::DefaultAddress;
    std::uint16_t Port = webhost::TWebHost::DefaultPort;
    std::string AccessLog;
    std::size_t MaxConnections = webhost::TWebHost::DefaultMaxConnections;
    std::string TLSCert, TLSKey;
    std::string Users;
};

// The extension's folder relative to the program's, as installed and as in the build tree; the
// build system works both out from its layout.
std::string DefaultExtension()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::read_symlink("/proc/self/exe").parent_path();
    const fs::path installed = (folder / WEBHOST_EXTENSION_FROM_BINDIR / "Orvanel.so").lexically_normal();
    const fs::path built = (folder / WEBHOST_EXTENSION_FROM_BUILD_BINDIR / "Orvanel.so").lexically_normal();
    return (fs::exists(installed) || !fs::exists(built) ? installed : built).string();
}

std::string Url(const std::string& address, unsigned short port, bool secure)
{
    const bool v6 = address.find(':') != std::string::npos;
    return (secure ? "https://" : "http://") + (v6 ? "[" + address + "]" : address) + ':'
        + std::to_string(port) + '/';
}

// Descriptors the host holds besides its connections: the listener, the event loops, the log, the
// extension's own files.
constexpr std::uint64_t OwnDescriptors = 64;

// The connection limit the descriptor limit leaves room for: a connection the host took without a
// descriptor to spare would fail at accept, unanswered, instead of getting its 503. `note` says so
// when it is lower than wanted.
std::size_t AffordableConnections(std::size_t wanted, std::uint64_t descriptors, std::string& note)
{
    if (descriptors == 0 || wanted + OwnDescriptors <= descriptors)
        return wanted;
    const auto room = static_cast<std::size_t>(
        descriptors > 2 * OwnDescriptors ? descriptors - OwnDescriptors : OwnDescriptors);
    note = "webhost: --max-connections lowered from " + std::to_string(wanted) + " to " + std::to_string(room)
        + ", what the descriptor limit of " + std::to_string(descriptors)
        + " leaves room for (raise it with ulimit -n)";
    return room;
}

} // namespace

int main(int argc, char** argv)
{
    TArguments arguments;
    cmdline::TCommandLine line("webhost", "[options] [<extension.so>]",
        "A web server that loads one extension and hands it every request; without an extension, the\n"
        "Orvanel.so installed with it. It logs to stderr and serves until SIGINT or SIGTERM; SIGHUP opens\n"
        "the log files again, and the TLS pair and the users file where given.");
    line.Port("port", "the port (8081; 0 takes a free one)", arguments.Port);
    line.Address("bind", "the address to listen on (127.0.0.1; ::1 or :: for IPv6)", arguments.Address);
    line.Text("access-log", "FILE", "log every request to FILE (- for stdout)", arguments.AccessLog);
    line.Text("log-file", "FILE", "append the log to FILE instead of stderr (opened again on SIGHUP)",
        arguments.LogFile);
    line.Count("max-connections", "serve at most N connections at once (100000); more are answered 503",
        arguments.MaxConnections);
    line.Text(
        "tls-cert", "FILE", "serve HTTPS with this certificate (PEM, with its chain)", arguments.TLSCert);
    line.Text(
        "tls-key", "FILE", "the certificate's private key (PEM); read again on SIGHUP", arguments.TLSKey);
    line.Text("users", "FILE",
        "let in only the users of FILE (name:hash lines, yescrypt or SHA-512 crypt hashes); read again "
        "on SIGHUP. Without TLS only a loopback address may be bound",
        arguments.Users);
    line.Positional("extension", arguments.Extension);
    line.ParseOrExit(argc, argv);
    std::shared_ptr<net::TTLSPolicy> tls;
    std::shared_ptr<signin::TSignIn> signIn;
    try {
        tls = net::TTLSPolicy::FromFiles(arguments.TLSCert, arguments.TLSKey);
        if (!arguments.Users.empty())
            signIn = std::make_shared<signin::TSignIn>(arguments.Users);
    } catch (const net::ETLSSetup& e) {
        std::fprintf(stderr, "webhost: %s\n", e.what());
        return cmdline::TCommandLine::UsageError;
    } catch (const signin::EUsersFileError& e) {
        std::fprintf(stderr, "webhost: %s\n", e.Message().c_str());
        return cmdline::TCommandLine::UsageError;
    }
    // The default address is loopback already: any other was asked for.
    if (const auto binding = net::TSignInBinding::For(arguments.Address, true, tls != nullptr);
        signIn && !binding.refusal.empty()) {
        std::fprintf(stderr, "webhost: %s\n", binding.refusal.c_str());
        return cmdline::TCommandLine::UsageError;
    }
    if (arguments.Extension.empty())
        arguments.Extension = DefaultExtension();

    // Its standard error is the host's log; a line that repeats (out of descriptors, say) is held
    // back and counted.
    rtl::TLog::Enable(true);
    // Every connection costs a descriptor, and the stock soft limit of 1024 is far below the hard one.
    const auto descriptors = net::TDescriptorLimit::RaiseToHard();
    std::string lowered;
    arguments.MaxConnections = AffordableConnections(arguments.MaxConnections, descriptors, lowered);
    net::TAllocatorPolicy::Apply();
    using TPriority = rtl::TLog::TPriority;
    try {
        if (!arguments.LogFile.empty())
            rtl::TLog::OpenFile(arguments.LogFile);
        auto accessLog
            = arguments.AccessLog.empty() ? nullptr : std::make_shared<net::TAccessLog>(arguments.AccessLog);
        webhost::TWebHost host(arguments.Extension, arguments.Address, arguments.Port, accessLog,
            arguments.MaxConnections, tls, signIn);
        const auto url = Url(arguments.Address, host.Port(), tls != nullptr);
        std::printf("webhost: %s on %s\n", arguments.Extension.c_str(), url.c_str());
        std::fflush(stdout);
        rtl::TLog::Write("webhost: serving " + arguments.Extension + " on " + url);
        if (signIn)
            rtl::TLog::Write(
                "webhost: every request asks for a user name and password (" + arguments.Users + ")");
        if (!lowered.empty())
            rtl::TLog::Write(TPriority::Warning, lowered);
        if (!host.Run()) {
            // Requests are still inside the extension: unloading it now would pull the code from
            // under them, so the process ends without running its destructors.
            rtl::TLog::Write(TPriority::Warning, "webhost: requests still running at shutdown");
            std::fflush(nullptr);
            std::_Exit(1);
        }
        rtl::TLog::Write("webhost: stopped");
    } catch (const rtl::Exception& e) {
        rtl::TLog::Write(TPriority::Error, std::string("webhost: ") + e.ClassName() + ": " + e.Message());
        return 1;
    } catch (const boost::system::system_error& e) {
        rtl::TLog::Write(TPriority::Error, std::string("webhost: ") + e.what());
        return 1;
    }
    return 0;
}
