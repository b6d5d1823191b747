#include "platform/remoting/TDSWebSocketChannel.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSByteBudget.h"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/error.hpp>
#include <utility>

namespace remoting {

namespace websocket = boost::beast::websocket;

namespace {

constexpr std::size_t kMaxChunk = 256 * 1024;

} // namespace

TDSWebSocketChannel::TDSWebSocketChannel(boost::asio::ip::tcp::socket socket)
    : FStream(std::move(socket))
{
    FStream.binary(true);
    FStream.auto_fragment(false);
    FStream.read_message_max(protocol::LengthSize + protocol::MaxFrameSize);
    FStream.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(boost::beast::http::field::server, "Marrowind"); }));
}

void TDSWebSocketChannel::Accept(const TRequest& request)
{
    FStream.next_layer().Begin(FTimeout, FTimeout);
    boost::system::error_code ec;
    FStream.accept(request, ec);
    if (ec)
        Fail(ec);
}

void TDSWebSocketChannel::SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io)
{
    FIdleTimeout = idle;
    FTimeout = io;
}

protocol::TFrame TDSWebSocketChannel::ReadFrame()
{
    return Read(FTimeout);
}

protocol::TFrame TDSWebSocketChannel::ReadRequest()
{
    return Read(FIdleTimeout);
}

protocol::TFrame TDSWebSocketChannel::Read(std::chrono::milliseconds firstByteTimeout)
{
    // The message is read straight into the decoder, which checks the frame's header as soon as it
    // is in: a bad length is refused, and a large frame counted against the budget, before the
    // body is read.
    FStream.next_layer().Begin(firstByteTimeout, FTimeout);
    bool counted = false;
    try {
        for (;;) {
            auto space = FDecoder.Space(FChunk);
            boost::system::error_code ec;
            const auto count = FStream.read_some(boost::asio::buffer(space.data(), space.size()), ec);
            if (ec)
                Fail(ec);
            FDecoder.Commit(count);
            if (count == space.size() && FChunk < kMaxChunk)
                FChunk *= 2;
            if (!FStream.got_binary())
                throw EProtocolError("A WebSocket message of the protocol must be binary, not text");
            if (!counted && FBudget)
                if (const auto length = FDecoder.PendingLength(); length > TDSByteBudget::SmallFrameSize) {
                    TakeBudgetFor(length);
                    counted = true;
                }
            auto frame = FDecoder.Next();
            const bool done = FStream.is_message_done();
            if (frame && done && FDecoder.Empty())
                return *frame;
            if (frame || (done && !FDecoder.Empty()))
                throw EProtocolError("A WebSocket message must carry exactly one frame");
            if (done)
                throw EProtocolError("An empty WebSocket message carries no frame");
        }
    } catch (...) {
        FBroken = true;
        throw;
    }
}

void TDSWebSocketChannel::WriteFrame(const std::string& frame)
{
    const TDSByteBudget::TAnswerHold hold(FBudget, frame.size());
    FStream.next_layer().Begin(FTimeout, FTimeout);
    boost::system::error_code ec;
    FStream.write(boost::asio::buffer(frame), ec);
    if (ec) {
        FBroken = true;
        Fail(ec);
    }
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

void TDSWebSocketChannel::TakeBudgetFor(std::size_t length)
{
    if (!FBudget->TryTake(length))
        throw EServerBusy(FBudget->NoRoomFor("frame", length));
    FHeld += length;
}

void TDSWebSocketChannel::EndOfCall() noexcept
{
    FDecoder.Compact();
    if (FHeld > 0)
        FBudget->Give(std::exchange(FHeld, 0));
}

void TDSWebSocketChannel::Shutdown() noexcept
{
    FStream.next_layer().Shutdown();
}

void TDSWebSocketChannel::Close(bool drain) noexcept
{
    EndOfCall();
    if (drain && FStream.is_open()) {
        // The closing handshake sends our close frame and reads (for two seconds at most) until
        // the peer's, so that the error frame written before it is read, not reset away.
        FStream.next_layer().Begin(std::chrono::seconds(2), std::chrono::seconds(2));
        boost::system::error_code ec;
        FStream.close(websocket::close_code::policy_error, ec);
    }
    FStream.next_layer().Close();
}

} // namespace remoting
