/*
 * Carries frames over one TCP connection, plain or under TLS. The constructor does everything that
 * must come before the first command, in a fixed order: connect, handshake if TLS is on, then sign
 * in if there is a user name. Exchange then writes one frame and reads one, and SignIn uses it
 * too.
 */
#include "platform/remoting/TDBXTCPChannel.h"

#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSTLSChannel.h"

#include <algorithm>

namespace remoting {

namespace {

// A Remoting frame begins with its length; an HTTP server's answer to one begins "HTTP/", whose
// first four bytes, read as a length, are already too many: the frame fails with just those.
bool LooksLikeHTTP(std::string_view bytes)
{
    // Read as a big-endian length, "HTTP" is 0x48545450, about 1.2 billion bytes against a
    // MaxFrameSize of 64 MB.
    return bytes.starts_with("HTTP");
}

} // namespace

TDBXTCPChannel::TDBXTCPChannel(const std::string& host, std::uint16_t port, int bufferKBSize,
    std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls, const TDBXSignInSettings& signIn)
    : FPeer(PeerName(host, port))
{
    // Zero or a negative size counts as 1 KB; 32 gives 32768 bytes.
    const auto chunk = static_cast<std::size_t>(std::max(1, bufferKBSize)) * 1024;
    if (!tls.enabled) {
        FChannel = std::make_unique<TDSFrameChannel>(ConnectTo(FIO, host, port, tls, signIn), chunk);
        FChannel->SetTimeouts(readTimeout, readTimeout);
    } else {
        std::shared_ptr<boost::asio::ssl::context> context;
        try {
            context = net::TTLSPolicy::ClientContext(tls.caFile);
        } catch (const net::ETLSSetup& e) {
            throw ETLSError(e.what());
        }
        auto channel = std::make_unique<TDSTLSChannel>(
            ConnectTo(FIO, host, port, tls, signIn), std::move(context), chunk);
        channel->SetTimeouts(readTimeout, readTimeout);
        // The handshake must have returned before SignIn below sends the password.
        channel->ClientHandshake(host);
        FChannel = std::move(channel);
    }
    if (!signIn.user.empty())
        SignIn(signIn);
}

void TDBXTCPChannel::SignIn(const TDBXSignInSettings& signIn)
{
    using protocol::TFrameKind;
    const auto answer = Exchange(protocol::TFrameWriter(TFrameKind::SignIn)
                                     .ShortString(signIn.user)
                                     .ShortString(signIn.password)
                                     .Finish());
    if (answer.kind == TFrameKind::Error) {
        const auto error = protocol::ParseError(answer.body);
        throw ERemoteException(std::string(error.className), std::string(error.message));
    }
    // Only a Result holding Null will do. The kind is tested first, so that no other frame's body
    // is parsed as a result.
    if (answer.kind != TFrameKind::Result
        || protocol::ParseResult(answer.body).kind != protocol::TValueKind::Null) {
        std::string message = "The server at ";
        message += FPeer;
        message += " answered the sign-in with frame kind ";
        message += std::to_string(static_cast<int>(answer.kind));
        message += " instead of an empty result";
        throw EProtocolError(message);
    }
}

protocol::TFrame TDBXTCPChannel::Exchange(const std::string& frame)
{
    // The write stays outside the try: the HTTP hint below is drawn only from what the server sent
    // back.
    FChannel->WriteFrame(frame);
    try {
        return FChannel->ReadFrame();
    } catch (const EProtocolError&) {
        // Pending shows the bytes that were refused as a frame; unless they look like HTTP, the
        // first error goes on unchanged.
        if (LooksLikeHTTP(FChannel->Pending()))
            throw EProtocolError("The server at " + FPeer
                + " answered as an HTTP server: this is its HTTP port; connect to its Remoting TCP port "
                  "instead (211 unless the server was told otherwise)");
        throw;
    }
}

} // namespace remoting
