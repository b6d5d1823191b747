// webhost [<extension.so>] [--port N]: a web server that loads one extension and hands it every
// request. Without an extension it loads Orvanel.so from the build's library folder.

#include "platform/net/TDescriptorLimit.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "platform/webhost/TWebHost.h"

#include <boost/system/system_error.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace {

struct TArguments {
    std::string Extension;
    unsigned short Port = webhost::TWebHost::DefaultPort;
};

std::string DefaultExtension()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return (program.parent_path().parent_path() / "lib" / "Orvanel.so").string();
}

std::optional<unsigned short> ParsePort(std::string_view text)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return static_cast<unsigned short>(value);
}

std::optional<TArguments> ParseArguments(int argc, char** argv)
{
    TArguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--port" && i + 1 < argc) {
            const auto port = ParsePort(argv[++i]);
            if (!port)
                return std::nullopt;
            arguments.Port = *port;
        } else if (!argument.starts_with("-") && arguments.Extension.empty()) {
            arguments.Extension = argument;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.Extension.empty())
        arguments.Extension = DefaultExtension();
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    const auto arguments = ParseArguments(argc, argv);
    if (!arguments) {
        std::fprintf(stderr, "usage: webhost [<extension.so>] [--port N]   (port %u by default)\n",
            webhost::TWebHost::DefaultPort);
        return 2;
    }
    // Its standard error is the host's log; a line that repeats (out of descriptors, say) is held
    // back and counted.
    rtl::TLog::Enable(true);
    // Every connection costs a descriptor, and the stock soft limit of 1024 is far below the hard one.
    net::TDescriptorLimit::RaiseToHard();
    try {
        webhost::TWebHost host(arguments->Extension, arguments->Port);
        std::printf("webhost: %s on http://127.0.0.1:%u/\n", arguments->Extension.c_str(), host.Port());
        std::fflush(stdout);
        if (!host.Run()) {
            // Requests are still inside the extension: unloading it now would pull the code from
            // under them, so the process ends without running its destructors.
            std::fprintf(stderr, "webhost: requests still running at shutdown\n");
            std::fflush(nullptr);
            std::_Exit(1);
        }
    } catch (const rtl::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.ClassName(), e.Message().c_str());
        return 1;
    } catch (const boost::system::system_error& e) {
        std::fprintf(stderr, "webhost: %s\n", e.what());
        return 1;
    }
    return 0;
}
