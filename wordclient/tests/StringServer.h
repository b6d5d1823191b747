#pragma once

#include "platform/remoting/TDSHTTPService.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTCPServerTransport.h"
#include "service/ServerMethodsClass.h"

#include <cstdint>

namespace wordclient::test {

// A running server of the given class, in this process, on free loopback ports: its TCP port, and
// its HTTP port with the tunnel.
class TStringServer {
public:
    // With a TLS policy, both ports speak TLS.
    explicit TStringServer(
        const remoting::TDSClass& cls = service::ServerMethodsClass(), const net::TTLSPolicy* tls = nullptr)
        : FClass(cls)
    {
        FTransport.TLS = tls;
        FHTTP.TLS = tls;
        FTransport.Port = 0;
        FTransport.BindAddress = "127.0.0.1";
        FHTTP.HttpPort = 0;
        FHTTP.BindAddress = "127.0.0.1";
        FServerClass.OnGetClass
            = [this](remoting::TDSServerClass&, const remoting::TDSClass*& c) { c = &FClass; };
        FServer.Start();
    }
    ~TStringServer() { FServer.Stop(); }
    TStringServer(const TStringServer&) = delete;
    TStringServer& operator=(const TStringServer&) = delete;

    std::uint16_t Port() const { return FTransport.BoundPort(); }
    std::uint16_t HTTPPort() const { return FHTTP.BoundPort(); }
    std::size_t ConnectionCount() const { return FTransport.ConnectionCount(); }
    void Stop() { FServer.Stop(); }

private:
    const remoting::TDSClass& FClass;
    remoting::TDSServer FServer;
    remoting::TDSTCPServerTransport FTransport { FServer };
    remoting::TDSHTTPService FHTTP { FServer };
    remoting::TDSServerClass FServerClass { FServer };
};

} // namespace wordclient::test
