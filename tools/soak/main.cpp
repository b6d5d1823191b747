// soak [--seconds N] [--tcp-clients N] [--fault-clients N] [--http-clients N] [--tunnel-clients N]
//      [--tunnel-fault-clients N] [--bad-clients N] [--calls N] [--threads N] [--server-timeout N]
//      [--large-mb N] [--squeeze 0|1] [--log-dir DIR]
//      [--sanitized]
// Starts wordserver and webhost + Orvanel on loopback, drives them with good, faulty and bad clients
// at once, and ends with one line: soak: ok_calls=... wrong=... good_errors=... and the server's
// memory and threads.

#include "tools/soak/TSoak.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

soak::TSoakOptions ParseArguments(int argc, char** argv)
{
    soak::TSoakOptions options { WORDSERVER_PROGRAM, WEBHOST_PROGRAM, ORVANEL_LIBRARY };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--sanitized") {
            options.sanitized = true;
            continue;
        }
        if (i + 1 >= argc)
            throw std::invalid_argument("missing value after " + std::string(arg));
        const std::string value = argv[++i];
        if (arg == "--log-dir")
            options.logDir = value;
        else if (arg == "--seconds")
            options.load = std::chrono::seconds(std::stoul(value));
        else if (arg == "--server-timeout")
            options.serverTimeout = std::chrono::seconds(std::stoul(value));
        else if (arg == "--tcp-clients")
            options.tcpClients = static_cast<unsigned>(std::stoul(value));
        else if (arg == "--fault-clients")
            options.faultClients = static_cast<unsigned>(std::stoul(value));
        else if (arg == "--http-clients")
            options.httpClients = static_cast<unsigned>(std::stoul(value));
        else if (arg == "--tunnel-clients")
            options.tunnelClients = static_cast<unsigned>(std::stoul(value));
        else if (arg == "--tunnel-fault-clients")
            options.tunnelFaultClients = static_cast<unsigned>(std::stoul(value));
        else if (arg == "--bad-clients")
            options.badClients = static_cast<unsigned>(std::stoul(value));
        else if (arg == "--large-mb")
            options.largeBytes = std::stoul(value) * 1'000'000;
        else if (arg == "--squeeze")
            options.squeeze = value != "0";
        else if (arg == "--calls")
            options.maxCalls = std::stoi(value);
        else if (arg == "--threads")
            options.threads = std::max(1u, static_cast<unsigned>(std::stoul(value)));
        else
            throw std::invalid_argument("unknown option " + std::string(arg));
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return soak::TSoak(ParseArguments(argc, argv)).Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soak: %s\n", e.what());
        return 2;
    }
}
