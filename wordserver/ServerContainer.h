#pragma once

#include "platform/net/TAccessLog.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/TDSHTTPService.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTCPServerTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wordserver {

// Ports of the two transports; only root may bind the defaults on Linux, so the program can change
// them (0 picks a free port).
struct TServerPorts {
    std::uint16_t tcp { 211 };
    std::uint16_t http { 8080 };
};

// What the program may change beyond the design: the ports, the address both listeners bind (all
// IPv4 interfaces by default; "::" takes IPv6 as well), an access log for the HTTP service and the
// limit of connections.
struct TServerSettings {
    TServerPorts ports;
    std::string bindAddress { "0.0.0.0" };
    std::shared_ptr<net::TAccessLog> accessLog {};
    std::vector<std::string> allowedOrigins {}; // besides its own, whose pages may drive the server
    std::vector<std::string> serverNames {}; // besides the machine's, the names its own pages come from
    std::size_t maxConnections { 100000 }; // over TCP and WebSocket together
    // TLS on both ports when set: the frames inside TLS on the TCP port, HTTPS on the HTTP port.
    std::shared_ptr<net::TTLSPolicy> tls {};
    // Every transport signs in against its users when set.
    std::shared_ptr<signin::TSignIn> signIn {};
};

// The server container of the console server: the remoting server with its TCP transport, the
// server class that publishes TServerMethods, and the HTTP service. The server starts when the
// container is made (AutoStart), and stops before the components go.
class TServerContainer3 {
    // Declared first, so that it outlives the transports that use it.
    std::shared_ptr<net::TTLSPolicy> FTLS;

public:
    explicit TServerContainer3(const TServerPorts& ports = {});
    explicit TServerContainer3(const TServerSettings& settings);
    ~TServerContainer3();
    TServerContainer3(const TServerContainer3&) = delete;
    TServerContainer3& operator=(const TServerContainer3&) = delete;

    remoting::TDSServer DSServer1;
    remoting::TDSTCPServerTransport DSTCPServerTransport1 { DSServer1 };
    remoting::TDSServerClass DSServerClass1 { DSServer1 };
    remoting::TDSHTTPService DSHTTPService1 { DSServer1 };

private:
    void DSServerClass1GetClass(remoting::TDSServerClass& sender, const remoting::TDSClass*& persistentClass);
    void DataModuleDestroy();
};

} // namespace wordserver
