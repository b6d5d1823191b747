#pragma once

#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/remoting/TDSHTTPService.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTCPServerTransport.h"
#include "platform/remoting/tests/TestMethods.h"
#include "testkit/TLoopbackClient.h"
#include "testkit/TTestCertificates.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace remoting::test {

// A running server with the test class on both transports, on ephemeral loopback ports; in the
// clear, or with TLS on both when the transport says so.
class ServerFixture : public ::testing::Test {
protected:
    explicit ServerFixture(testkit::TTransport transport = testkit::TTransport::Plain)
    {
        if (transport == testkit::TTransport::TLS) {
            const auto& certificates = testkit::TTestCertificates::Shared();
            TLS = std::make_unique<net::TTLSPolicy>(certificates.Server(), certificates.Key());
            TCP.TLS = TLS.get();
            HTTP.TLS = TLS.get();
        }
        ServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
        TCP.Port = 0;
        TCP.BindAddress = "127.0.0.1";
        HTTP.HttpPort = 0;
        HTTP.BindAddress = "127.0.0.1";
        HTTP.ReadTimeout = std::chrono::milliseconds(300);
        HTTP.ThreadCount = 2;
        Server.Start();
    }
    // The server stops before the components it serves go.
    ~ServerFixture() override { Server.Stop(); }

    std::unique_ptr<TDBXConnection> Connect()
    {
        auto connection = std::make_unique<TDBXConnection>();
        if (TLS) {
            TDBXTLSSettings trusting;
            trusting.enabled = true;
            trusting.caFile = testkit::TTestCertificates::Shared().CA();
            connection->Open("localhost", TCP.BoundPort(), 32, TDBXConnection::DefaultReadTimeout, trusting);
        } else {
            connection->Open("127.0.0.1", TCP.BoundPort());
        }
        return connection;
    }

    // The client goes on inside TLS when the server speaks it.
    void StartTransport(testkit::TLoopbackClient& client) const
    {
        if (TLS)
            client.StartTLS(testkit::TTestCertificates::Shared().CA());
    }

    static std::unique_ptr<TDBXCommand> Command(TDBXConnection& connection, const std::string& text)
    {
        auto command = connection.CreateCommand();
        command->CommandType = TDBXCommand::ServerMethod;
        command->Text = text;
        command->Prepare();
        return command;
    }

    // Waits (two seconds by default) for a condition that another thread makes true.
    static bool Eventually(
        const std::function<bool()>& condition, std::chrono::milliseconds patience = std::chrono::seconds(2))
    {
        for (auto i = patience.count() / 10; i > 0 && !condition(); --i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    }

    std::unique_ptr<net::TTLSPolicy> TLS; // declared first, as the transports use it until they stop
    TDSServer Server;
    TDSTCPServerTransport TCP { Server };
    TDSHTTPService HTTP { Server };
    TDSServerClass ServerClass { Server };
};

} // namespace remoting::test
