#include "platform/remoting/TDSTLSChannel.h"

#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <openssl/ssl.h>
#include <poll.h>

namespace remoting {

namespace ssl = boost::asio::ssl;

TDSTLSChannel::TDSTLSChannel(
    boost::asio::ip::tcp::socket socket, std::shared_ptr<ssl::context> context, std::size_t readChunk)
    : FContext(std::move(context))
    , FTLS(std::move(socket), *FContext)
    , FChunk(readChunk)
{ }

void HandshakeAsClient(
    ssl::stream<TDSDeadlineStream>& tls, const std::string& host, std::chrono::milliseconds timeout)
{
    net::TTLSPolicy::VerifyHost(tls.native_handle(), host);
    tls.next_layer().Begin(timeout, timeout);
    boost::system::error_code ec;
    tls.handshake(ssl::stream_base::client, ec);
    if (!ec)
        return;
    if (auto why = net::TTLSPolicy::VerifyFailure(tls.native_handle(), host); !why.empty())
        throw ETLSError("TLS connection to " + host + " refused: " + why);
    if (ec == boost::asio::error::timed_out)
        throw EConnectionLost(
            "Timed out after " + std::to_string(timeout.count()) + " ms in the TLS handshake");
    throw ETLSError("TLS handshake with " + host + " failed: " + ec.message()
        + " (is this the server's TLS port, and does it serve TLS?)");
}

TDSClientStream::TDSClientStream(boost::asio::ip::tcp::socket socket, const std::string& host,
    std::shared_ptr<ssl::context> context, std::chrono::milliseconds timeout)
    : FSecure(context != nullptr)
    , FContext(context ? std::move(context) : std::make_shared<ssl::context>(ssl::context::tls_client))
    , FTLS(std::move(socket), *FContext)
{
    if (FSecure)
        HandshakeAsClient(FTLS, host, timeout);
}

void TDSTLSChannel::ClientHandshake(const std::string& host)
{
    try {
        HandshakeAsClient(FTLS, host, FTimeout);
    } catch (...) {
        FBroken = true;
        throw;
    }
    FHandshaken = true;
}

void TDSTLSChannel::WaitForRequest(boost::asio::io_context& loop, TReady ready)
{
    if (!FHandshaken)
        return Handshake(loop, std::move(ready));
    if (HoldsInput())
        return boost::asio::post(loop, [ready = std::move(ready)] { ready({}); });
    FTLS.next_layer().Socket().async_wait(boost::asio::ip::tcp::socket::wait_read, std::move(ready));
}

// On the loop: a client that speaks plaintext fails at its first bytes, one that never finishes
// runs into the io timeout, which cancels the handshake.
void TDSTLSChannel::Handshake(boost::asio::io_context& loop, TReady ready)
{
    const auto limit = FTimeout.count() > 0 ? FTimeout : net::TTLSPolicy::DefaultHandshakeTimeout;
    FHandshakeTimer.emplace(loop);
    FHandshakeTimer->expires_after(limit);
    FHandshakeTimer->async_wait([this](const boost::system::error_code& ec) {
        if (!ec)
            CancelWait();
    });
    FTLS.async_handshake(ssl::stream_base::server,
        [this, &loop, ready = std::move(ready)](const boost::system::error_code& ec) {
            FHandshakeTimer->cancel();
            if (ec) {
                FBroken = true;
                return ready(ec);
            }
            FHandshaken = true;
            WaitForRequest(loop, ready);
        });
}

void TDSTLSChannel::CancelWait() noexcept
{
    boost::system::error_code ignored;
    FTLS.next_layer().Socket().cancel(ignored);
}

void TDSTLSChannel::MoveTo(boost::asio::io_context& context)
{
    FTLS.next_layer().MoveTo(context);
}

bool TDSTLSChannel::HoldsInput()
{
    auto* native = FTLS.native_handle();
    return SSL_pending(native) > 0 || BIO_ctrl_pending(SSL_get_rbio(native)) > 0;
}

bool TDSTLSChannel::Readable(std::chrono::milliseconds wait)
{
    if (HoldsInput())
        return true;
    pollfd p { FTLS.next_layer().Socket().native_handle(), POLLIN, 0 };
    int n;
    do
        n = ::poll(&p, 1, wait.count() > 0 ? static_cast<int>(wait.count()) : -1);
    while (n < 0 && errno == EINTR);
    return n != 0;
}

std::optional<protocol::TFrame> TDSTLSChannel::ReadWithin(std::chrono::milliseconds firstByte, bool quiet)
{
    if (quiet && FDecoder.Empty() && !Readable(firstByte))
        return std::nullopt;
    auto& stream = FTLS.next_layer();
    stream.Begin(firstByte, FTimeout);
    for (;;) {
        if (auto frame = NextFrame())
            return frame;
        CountLargeFrame();
        auto space = FDecoder.Space(FChunk);
        boost::system::error_code ec;
        const auto got = FTLS.read_some(boost::asio::buffer(space.data(), space.size()), ec);
        if (ec == boost::asio::error::timed_out) {
            FBroken = true;
            throw EConnectionLost("Timed out after " + std::to_string(stream.LastWait().count())
                + " ms waiting for " + (FDecoder.Empty() ? "the peer" : "the rest of a frame"));
        }
        if (ec)
            Lost(ec);
        FDecoder.Commit(got);
    }
}

void TDSTLSChannel::Write(const std::string& frame)
{
    FTLS.next_layer().Begin(FTimeout, FTimeout);
    boost::system::error_code ec;
    boost::asio::write(FTLS, boost::asio::buffer(frame), ec);
    if (ec == boost::asio::error::timed_out) {
        FBroken = true;
        throw EConnectionLost(
            "Timed out after " + std::to_string(FTimeout.count()) + " ms waiting for room to write");
    }
    if (ec)
        Lost(ec);
}

void TDSTLSChannel::Lost(const boost::system::error_code& ec)
{
    FBroken = true;
    if (ec == boost::asio::error::eof || ec == ssl::error::stream_truncated)
        throw EConnectionLost("Connection closed by the peer");
    throw EConnectionLost("Connection lost: " + ec.message());
}

void TDSTLSChannel::Shutdown() noexcept
{
    FTLS.next_layer().Shutdown();
}

void TDSTLSChannel::Close(bool drain) noexcept
{
    EndOfCall();
    auto& socket = FTLS.next_layer().Socket();
    if (drain && socket.is_open())
        DrainPeer(socket.native_handle());
    FTLS.next_layer().Close();
}

} // namespace remoting
