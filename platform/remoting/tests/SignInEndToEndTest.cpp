// The client's sign-in against the server's, both real: TSQLConnection with a user and password
// over TCP, TLS on TCP and the tunnel over HTTP and HTTPS, against a TDSServer that lets in only
// the users of a file.

#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDSHTTPService.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSTCPServerTransport.h"
#include "platform/remoting/TSQLConnection.h"
#include "platform/remoting/tests/TCountingCallback.h"
#include "platform/remoting/tests/TestMethods.h"
#include "platform/signin/TSignIn.h"
#include "testkit/TTestCertificates.h"
#include "testkit/TTestUsersFile.h"

#include <gtest/gtest.h>

namespace remoting::test {
namespace {

using namespace std::chrono_literals;
using testkit::TTestUsersFile;

std::unique_ptr<TDBXCommand> Command(TDBXConnection& connection, const std::string& text)
{
    auto command = connection.CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = text;
    command->Prepare();
    return command;
}

// Words over the connection: the call-backs counted, and the result's lines.
std::string Words(TDBXConnection& connection, const std::string& text, int& count)
{
    auto command = Command(connection, "TTestMethods.Words");
    command->Parameters()[0].Value().SetCallbackValue(
        std::make_unique<remoting::test::TCountingCallback>(count));
    command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
    command->ExecuteUpdate();
    auto result = command->Parameters()[2].Value().GetStream(false);
    return std::string(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes());
}

void Echo(TDBXConnection& connection)
{
    auto command = Command(connection, "TTestMethods.Echo");
    command->Parameters()[0].Value().SetJSONValue(boost::json::value(7));
    command->ExecuteUpdate();
}

// The test class on TCP and HTTP on loopback, with TLS on both or on neither, for the users of a
// file.
class TSignedInServer {
public:
    TSignedInServer(const std::string& usersFile, const net::TTLSPolicy* tls)
    {
        FServer.SignIn = std::make_shared<signin::TSignIn>(usersFile);
        FServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TTestMethods::Class(); };
        FTCP.Port = 0;
        FTCP.BindAddress = "127.0.0.1";
        FTCP.TLS = tls;
        FHTTP.HttpPort = 0;
        FHTTP.BindAddress = "127.0.0.1";
        FHTTP.ThreadCount = 2;
        FHTTP.TLS = tls;
        FServer.Start();
    }
    ~TSignedInServer() { FServer.Stop(); }
    TSignedInServer(const TSignedInServer&) = delete;
    TSignedInServer& operator=(const TSignedInServer&) = delete;

    std::uint16_t TCPPort() const { return FTCP.BoundPort(); }
    std::uint16_t HTTPPort() const { return FHTTP.BoundPort(); }

private:
    TDSServer FServer;
    TDSTCPServerTransport FTCP { FServer };
    TDSHTTPService FHTTP { FServer };
    TDSServerClass FServerClass { FServer };
};

struct TTransport {
    const char* name;
    bool http;
    bool tls;
};

// What a caller of the client saw: "ok" after the calls ran, else the error's class and text.
struct TOutcome {
    std::string said;
    int words { 0 };
};

class SignInEndToEndTest : public ::testing::TestWithParam<TTransport> {
protected:
    static void SetUpTestSuite()
    {
        Certificates = new testkit::TTestCertificates;
        TLS = new net::TTLSPolicy(Certificates->Server(), Certificates->Key());
    }
    static void TearDownTestSuite()
    {
        delete TLS;
        delete Certificates;
    }

    // Opens a connection to the server as the user (none when empty), then calls Echo and Words on it.
    static TOutcome Run(const TSignedInServer& server, const std::string& user, const std::string& password)
    {
        const TTransport& transport = GetParam();
        TSQLConnection connection;
        connection.DriverName = "Remoting";
        connection.Params = { "HostName=localhost", "ReadTimeout=5000" };
        connection.SetParamValue("CommunicationProtocol", transport.http ? "http" : "tcp/ip");
        connection.SetParamValue(
            "Port", std::to_string(transport.http ? server.HTTPPort() : server.TCPPort()));
        if (transport.tls) {
            connection.SetParamValue("TLS", "True");
            connection.SetParamValue("TLSCAFile", Certificates->CA());
        }
        if (!user.empty()) {
            connection.SetParamValue("DSAuthenticationUser", user);
            connection.SetParamValue("DSAuthenticationPassword", password);
        }
        TOutcome outcome;
        try {
            connection.Open();
            Echo(*connection.DBXConnection());
            EXPECT_EQ(
                Words(*connection.DBXConnection(), "one two three", outcome.words), "true\ntrue\ntrue\n");
            outcome.said = "ok";
        } catch (const ERemoteException& e) {
            outcome.said = std::string(e.ClassName()) + ": " + e.Message();
        } catch (const TDBXError& e) {
            outcome.said = "TDBXError: " + e.Message();
        }
        return outcome;
    }

    static inline testkit::TTestCertificates* Certificates = nullptr;
    static inline net::TTLSPolicy* TLS = nullptr;
    TTestUsersFile Users { { { "ann", "ann's p\u00E4ss", TTestUsersFile::TMethod::Yescrypt },
        { "bob", "bob's pass", TTestUsersFile::TMethod::SHA512 } } };
};

TEST_P(SignInEndToEndTest, WhatTheCallerSeesOfEachSignIn)
{
    const std::string wrong = "ESignInFailed: Wrong user name or password";
    struct TCase {
        const char* what;
        std::string user;
        std::string password;
        int wrongTriesBefore; // from this address, each seen failing as `wrong`
        std::string expected;
    };
    const TCase cases[] = {
        { "right (yescrypt)", "ann", "ann's p\u00E4ss", 0, "ok" },
        { "right (SHA-512)", "bob", "bob's pass", 0, "ok" },
        { "wrong password", "ann", "bob's pass", 0, wrong },
        { "unknown name", "carl", "ann's p\u00E4ss", 0, wrong },
        // Over TCP the connection opens and its first call is refused; the tunnel's opening is
        // itself an HTTP request, refused as every other.
        { "no user", "", "", 0,
            GetParam().http
                ? "ESignInRequired: This server asks for a user name and password"
                : "ESignInRequired: This server asks for a user name and password: sign in first" },
        { "throttled", "ann", "ann's p\u00E4ss", 3,
            "ESignInThrottled: Too many failed sign-ins from this address; try again in 1 s" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A server of its own for each case, so that no case inherits another's failed tries.
        TSignedInServer server(Users.Path(), GetParam().tls ? TLS : nullptr);
        for (int i = 0; i < c.wrongTriesBefore; ++i)
            EXPECT_EQ(Run(server, c.user, "guess").said, wrong) << "wrong try " << i + 1;
        TTestMethods::Echoes = 0;
        const TOutcome outcome = Run(server, c.user, c.password);
        EXPECT_EQ(outcome.said, c.expected);
        const bool admitted = c.expected == "ok";
        EXPECT_EQ(TTestMethods::Echoes, admitted ? 1 : 0) << "what ran";
        EXPECT_EQ(outcome.words, admitted ? 3 : 0) << "the call-backs";
    }
}

INSTANTIATE_TEST_SUITE_P(Transports, SignInEndToEndTest,
    ::testing::Values(TTransport { "TCP", false, false }, TTransport { "TLS", false, true },
        TTransport { "Tunnel", true, false }, TTransport { "HTTPSTunnel", true, true }),
    [](const ::testing::TestParamInfo<TTransport>& info) { return std::string(info.param.name); });

} // namespace
} // namespace remoting::test
