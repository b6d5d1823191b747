#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXChannel.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace remoting {

class TDBXCommand;

// A client connection to a remote-method server, over TCP or through the server's HTTP tunnel.
// Commands made by CreateCommand share it and run one at a time, on the thread that uses them;
// they see the same frames, call-backs and errors whichever carries them.
class TDBXConnection {
public:
    TDBXConnection();
    ~TDBXConnection();
    TDBXConnection(const TDBXConnection&) = delete;
    TDBXConnection& operator=(const TDBXConnection&) = delete;

    // Fails with TDBXError when no connection can be made. bufferKBSize is the size of each socket
    // read. readTimeout is how long the server may keep the connection waiting for any frame (or
    // for room to write one); when it runs out, the read or write fails with EConnectionLost and
    // the connection closes, so a server that accepts and never answers cannot hold the client for
    // ever. Zero waits for ever.
    // With TLS, a server certificate that is refused fails with ETLSError saying why (unknown
    // issuer, name mismatch, expired).
    // With a user name, the connection signs in before it is handed over: a server that refuses
    // fails it with ERemoteException (class "ESignInFailed" or "ESignInThrottled" and the server's
    // text). Without TLS, a host that is not this machine is refused with TDBXError before
    // anything is sent, since the password would cross the network readable.
    void Open(const std::string& host = "127.0.0.1", std::uint16_t port = 211, int bufferKBSize = 32,
        std::chrono::milliseconds readTimeout = DefaultReadTimeout, const TDBXTLSSettings& tls = {},
        const TDBXSignInSettings& signIn = {});
    // The same over HTTP: opens a tunnel session at <urlPath>/remoting/tunnel on the server's HTTP
    // port (urlPath empty, or the prefix under which a host mounts the service, "/app"), with the
    // read timeout as over TCP. Fails as Open does, and with the server's own text when it refuses
    // the session. The user name and password go with every request of the session.
    void OpenTunnel(const std::string& host, std::uint16_t port, const std::string& urlPath = {},
        std::chrono::milliseconds readTimeout = DefaultReadTimeout, const TDBXTLSSettings& tls = {},
        const TDBXSignInSettings& signIn = {});
    static constexpr std::chrono::milliseconds DefaultReadTimeout { std::chrono::seconds(30) };
    // Fails with TDBXError for a user name that could never sign in: Basic authentication parts the
    // name from the password at the first ':', and a users file the name from its hash.
    static void CheckUserName(const std::string& user);
    // Ends the connection (over HTTP, its session).
    void Close();
    bool Connected() const { return FChannel != nullptr; }

    std::unique_ptr<TDBXCommand> CreateCommand();

    // For commands: sends one frame and returns the server's next one, whose body stays valid until
    // the next exchange. Anything that fails closes the connection before the error goes on.
    protocol::TFrame Exchange(const std::string& frame);

private:
    std::unique_ptr<TDBXChannel> FChannel;
};

} // namespace remoting
