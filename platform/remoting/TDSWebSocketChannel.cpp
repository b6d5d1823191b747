#include "platform/remoting/TDSWebSocketChannel.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/remoting/Errors.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <sys/socket.h>
#include <utility>

namespace remoting {

namespace websocket = boost::beast::websocket;

namespace {

constexpr std::size_t MaxChunk = 256 * 1024;

} // namespace

TDSWebSocketChannel::TDSWebSocketChannel(boost::asio::ip::tcp::socket socket, std::shared_ptr<ssl_st> tls)
    : FStream(std::move(socket), std::move(tls))
{
    FStream.binary(true);
    FStream.auto_fragment(false);
    FStream.read_message_max(protocol::LengthSize + protocol::MaxFrameSize);
    FStream.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(boost::beast::http::field::server, "Marrowind"); }));
    FStream.control_callback(
        [this](websocket::frame_type kind, boost::beast::string_view) { OnControl(kind); });
}

bool TDSWebSocketChannel::SendableCloseCode(unsigned code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

void TDSWebSocketChannel::Accept(const TRequest& request)
{
    FStream.next_layer().Begin(FTimeout, FTimeout);
    boost::system::error_code ec;
    FStream.accept(request, ec);
    if (ec)
        Fail(ec);
}

void TDSWebSocketChannel::OnControl(websocket::frame_type kind)
{
    // Beast validates only part of a close code's range, and would echo the rest back.
    if (kind == websocket::frame_type::close) {
        if (const auto code = FStream.reason().code;
            code != websocket::close_code::none && !SendableCloseCode(code))
            throw TBadCloseCode {};
        return;
    }
    // A ping (or pong) is no part of a request: the request's deadline starts with its first byte.
    FStream.next_layer().Restart();
}

std::optional<protocol::TFrame> TDSWebSocketChannel::ReadWithin(
    std::chrono::milliseconds firstByte, bool quiet)
{
    FStream.next_layer().Begin(firstByte, FTimeout, quiet);
    try {
        return ReadMessage();
    } catch (const TDSDeadlineStream::TQuiet&) {
        // Nothing of a frame is here: the stream waits, sound, for the next message. Bytes of one
        // would have been read within a message, which is then broken off.
        if (FDecoder.Empty())
            return std::nullopt;
        Fail(boost::asio::error::timed_out);
    } catch (const TBadCloseCode&) {
        RefuseClose();
        FBroken = true;
        throw EConnectionLost("The peer closed with a close code that may not be sent");
    } catch (...) {
        FBroken = true;
        throw;
    }
}

protocol::TFrame TDSWebSocketChannel::ReadMessage()
{
    // The message is read straight into the decoder, which checks the frame's header as soon as it
    // is in: a bad length is refused, and a large frame counted against the budget, before the
    // body is read.
    for (;;) {
        auto space = FDecoder.Space(FChunk);
        boost::system::error_code ec;
        const auto count = FStream.read_some(boost::asio::buffer(space.data(), space.size()), ec);
        if (ec)
            Fail(ec);
        FDecoder.Commit(count);
        if (count == space.size() && FChunk < MaxChunk)
            FChunk *= 2;
        if (!FStream.got_binary())
            throw EProtocolError("A WebSocket message of the protocol must be binary, not text");
        CountLargeFrame();
        auto frame = NextFrame();
        const bool done = FStream.is_message_done();
        if (frame && done && FDecoder.Empty())
            return *frame;
        if (frame || (done && !FDecoder.Empty()))
            throw EProtocolError("A WebSocket message must carry exactly one frame");
        if (done)
            throw EProtocolError("An empty WebSocket message carries no frame");
    }
}

void TDSWebSocketChannel::Write(const std::string& frame)
{
    FStream.next_layer().Begin(FTimeout, FTimeout);
    boost::system::error_code ec;
    FStream.write(boost::asio::buffer(frame), ec);
    if (ec)
        Fail(ec);
}

void TDSWebSocketChannel::Fail(const boost::system::error_code& ec)
{
    FBroken = true;
    if (ec == boost::asio::error::timed_out)
        throw EConnectionLost("Timed out after " + std::to_string(FStream.next_layer().LastWait().count())
            + " ms waiting for the peer");
    if (ec == websocket::error::closed || ec == boost::asio::error::eof)
        throw EConnectionLost("Connection closed by the peer");
    if (ec == websocket::error::message_too_big)
        throw EProtocolError("A WebSocket message may carry at most "
            + std::to_string(protocol::LengthSize + protocol::MaxFrameSize) + " bytes");
    throw EConnectionLost("Connection lost: " + ec.message());
}

void TDSWebSocketChannel::RefuseClose() noexcept
{
    // The stream was left before it could echo the code: our own close frame (1002, a protocol
    // error) goes out on the socket itself, and the end after it.
    static constexpr unsigned char ProtocolErrorClose[] = { 0x88, 0x02, 0x03, 0xea };
    FStream.next_layer().SendQuietly(ProtocolErrorClose, sizeof ProtocolErrorClose);
    FStream.next_layer().EndSending();
}

void TDSWebSocketChannel::WaitForRequest(boost::asio::io_context& loop, TReady ready)
{
    if (FStream.next_layer().HoldsInput())
        return boost::asio::post(loop, [ready = std::move(ready)] { ready({}); });
    Socket().async_wait(boost::asio::ip::tcp::socket::wait_read, std::move(ready));
}

void TDSWebSocketChannel::CancelWait() noexcept
{
    boost::system::error_code ignored;
    Socket().cancel(ignored);
}

void TDSWebSocketChannel::Shutdown() noexcept
{
    FStream.next_layer().Shutdown();
}

void TDSWebSocketChannel::Close(bool drain) noexcept
{
    EndOfCall();
    if (drain && FStream.is_open()) {
        // The closing handshake sends our close frame and reads (for a while at most) until the
        // peer's, so that the error frame written before it is read, not reset away.
        FStream.next_layer().Begin(net::THTTPPolicy::LingerTimeout, net::THTTPPolicy::LingerTimeout);
        boost::system::error_code ec;
        FStream.close(websocket::close_code::policy_error, ec);
    }
    FStream.next_layer().Close();
}

} // namespace remoting
