#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace soak {

// Runs a server out of descriptors and back: its soft limit is lowered to a few above what it has
// open, more TCP clients connect than it can take, two HTTP requests wait behind them; then the TCP
// clients go. The server must stay up, answer the waiting requests and serve a new call; its limit is
// put back at the end. Each thing that went wrong is one line of the result.
class TDescriptorSqueeze {
public:
    TDescriptorSqueeze(pid_t server, std::uint16_t tcpPort, std::uint16_t httpPort)
        : FServer(server)
        , FTcpPort(tcpPort)
        , FHttpPort(httpPort)
    { }

    std::vector<std::string> Run();

private:
    pid_t FServer;
    std::uint16_t FTcpPort;
    std::uint16_t FHttpPort;
};

} // namespace soak
