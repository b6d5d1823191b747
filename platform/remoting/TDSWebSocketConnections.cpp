/*
 * Wraps an upgraded connection's descriptor in a channel and gives it to the session supervisor
 * with a deferred handshake, so that Serve itself never writes the answer.
 */
#include "platform/remoting/TDSWebSocketConnections.h"

#include "platform/rtl/TLog.h"

#include <unistd.h>

namespace remoting {

using boost::asio::ip::tcp;

TDSWebSocketConnections::TDSWebSocketConnections(TDSServer& server)
    : FSessions(server, "ws")
{
    FSessions.Start();
}

void TDSWebSocketConnections::Serve(int descriptor, bool v6, std::shared_ptr<ssl_st> tls,
    TDSWebSocketChannel::TRequest request, TDSChannel::TPeer peer)
{
    tcp::socket socket(FSessions.Context());
    boost::system::error_code ec;
    socket.assign(v6 ? tcp::v6() : tcp::v4(), descriptor, ec);
    // After a failed assign the socket does not own the descriptor, so it is closed here; after a
    // successful one only the socket may close it.
    if (ec) {
        ::close(descriptor);
        return;
    }
    auto channel = std::make_unique<TDSWebSocketChannel>(std::move(socket), std::move(tls));
    channel->SetTimeouts(IdleTimeout, ReadTimeout);
    channel->SetPeer(std::move(peer));
    // Taken before the move empties `channel`; valid only while the supervisor keeps the channel.
    auto* raw = channel.get();
    FSessions.Serve(std::move(channel), [raw, request = std::move(request)] {
        try {
            raw->Accept(request);
            // The result tells the supervisor whether the handshake succeeded; a standard
            // exception from Accept becomes false.
            return true;
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("ws: handshake failed: ") + e.what());
            return false;
        }
    });
}

} // namespace remoting
