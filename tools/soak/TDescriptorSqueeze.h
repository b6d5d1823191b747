#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace soak {

// Runs a server out of descriptors and back: its soft limit is lowered to a few above what it has
// open, more clients connect than it can take (on its TCP port if it has one, else on its HTTP port,
// sending nothing), two HTTP requests wait behind them; then the crowd goes. The server must stay
// up, answer the waiting requests and serve a new call (over TCP if it has the port, else over HTTP);
// its limit is put back at the end. Each thing that went wrong is one line of the result, which
// names the server.
class TDescriptorSqueeze {
public:
    TDescriptorSqueeze(
        std::string name, pid_t server, std::uint16_t httpPort, std::optional<std::uint16_t> tcpPort = {})
        : FName(std::move(name))
        , FServer(server)
        , FHttpPort(httpPort)
        , FTcpPort(tcpPort)
    { }

    std::vector<std::string> Run();

private:
    std::vector<std::string> Squeezed();
    bool ServesTCPCall();
    bool ServesHTTPCall();
    std::string Problem(const std::string& what) const
    {
        return "descriptor squeeze of " + FName + ": " + what;
    }

    std::string FName;
    pid_t FServer;
    std::uint16_t FHttpPort;
    std::optional<std::uint16_t> FTcpPort;
};

} // namespace soak
