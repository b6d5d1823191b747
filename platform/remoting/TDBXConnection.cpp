/*
 * Owns the one channel that carries a client's frames, over TCP or the HTTP tunnel, and passes
 * each command's exchange to it. A null FChannel is the closed state: both ways of opening start
 * from it, and a failed exchange returns to it.
 */
#include "platform/remoting/TDBXConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXTCPChannel.h"
#include "platform/remoting/TDBXTunnelChannel.h"

namespace remoting {

void TDBXConnection::CheckUserName(const std::string& user)
{
    if (user.find(':') != std::string::npos) {
        std::string message = "The user name \"";
        message += user;
        message += "\" has a ':', which no user name may have";
        throw TDBXError(message);
    }
}

TDBXConnection::TDBXConnection() = default;

TDBXConnection::~TDBXConnection()
{
    Close();
}

void TDBXConnection::Open(const std::string& host, std::uint16_t port, int bufferKBSize,
    std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls, const TDBXSignInSettings& signIn)
{
    Close();
    CheckUserName(signIn.user);
    // FChannel is set only once the constructor has returned, so a failed connect or sign-in
    // leaves the connection closed.
    FChannel = std::make_unique<TDBXTCPChannel>(host, port, bufferKBSize, readTimeout, tls, signIn);
}

void TDBXConnection::OpenTunnel(const std::string& host, std::uint16_t port, const std::string& urlPath,
    std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls, const TDBXSignInSettings& signIn)
{
    Close();
    CheckUserName(signIn.user);
    FChannel = std::make_unique<TDBXTunnelChannel>(host, port, urlPath, readTimeout, tls, signIn);
}

void TDBXConnection::Close()
{
    FChannel.reset();
}

std::unique_ptr<TDBXCommand> TDBXConnection::CreateCommand()
{
    return std::make_unique<TDBXCommand>(*this);
}

protocol::TFrame TDBXConnection::Exchange(const std::string& frame)
{
    if (!FChannel)
        throw TDBXError("Not connected");
    try {
        return FChannel->Exchange(frame);
    } catch (...) {
        // After a failure, a late answer could pass for the next frame's, so later exchanges fail
        // with "Not connected" until the connection is opened again.
        Close();
        throw;
    }
}

} // namespace remoting
