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
    return bytes.starts_with("HTTP");
}

} // namespace

TDBXTCPChannel::TDBXTCPChannel(const std::string& host, std::uint16_t port, int bufferKBSize,
    std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls)
    : FPeer(PeerName(host, port))
{
    const auto chunk = static_cast<std::size_t>(std::max(1, bufferKBSize)) * 1024;
    if (!tls.enabled) {
        FChannel = std::make_unique<TDSFrameChannel>(ConnectTo(FIO, host, port), chunk);
        FChannel->SetTimeouts(readTimeout, readTimeout);
        return;
    }
    std::shared_ptr<boost::asio::ssl::context> context;
    try {
        context = net::TTLSPolicy::ClientContext(tls.caFile);
    } catch (const net::ETLSSetup& e) {
        throw ETLSError(e.what());
    }
    auto channel = std::make_unique<TDSTLSChannel>(ConnectTo(FIO, host, port), std::move(context), chunk);
    channel->SetTimeouts(readTimeout, readTimeout);
    channel->ClientHandshake(host);
    FChannel = std::move(channel);
}

protocol::TFrame TDBXTCPChannel::Exchange(const std::string& frame)
{
    FChannel->WriteFrame(frame);
    try {
        return FChannel->ReadFrame();
    } catch (const EProtocolError&) {
        if (LooksLikeHTTP(FChannel->Pending()))
            throw EProtocolError("The server at " + FPeer
                + " answered as an HTTP server: this is its HTTP port; connect to its Remoting TCP port "
                  "instead (211 unless the server was told otherwise)");
        throw;
    }
}

} // namespace remoting
