/*
 * Carries frames over TLS on one socket, in two stages. An Asio stream does the handshake,
 * blocking for a client and on the event loop for a server; Adopt then moves the socket and the
 * TLS state into FStream, which does the reading and writing from there on. So a frame can be read
 * or written only once the handshake is done, while waiting, moving and closing work on whichever
 * stage is current. Any failure marks the channel broken.
 */
#include "platform/remoting/TDSTLSChannel.h"

#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"

#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/write.hpp>
#include <openssl/ssl.h>
#include <poll.h>

namespace remoting {

namespace ssl = boost::asio::ssl;

void HandshakeAsClient(
    ssl::stream<TDSDeadlineStream>& tls, const std::string& host, std::chrono::milliseconds timeout)
{
    net::TTLSPolicy::VerifyHost(tls.native_handle(), host);
    tls.next_layer().Begin(timeout, timeout);
    boost::system::error_code ec;
    tls.handshake(ssl::stream_base::client, ec);
    if (!ec)
        return;
    // Asked before `ec` is looked at: a certificate that was turned down gives a clearer reason
    // than the handshake's general error.
    if (auto why = net::TTLSPolicy::VerifyFailure(tls.native_handle(), host); !why.empty())
        throw ETLSError("TLS connection to " + host + " refused: " + why);
    if (ec == boost::asio::error::timed_out)
        throw EConnectionLost(
            "Timed out after " + std::to_string(timeout.count()) + " ms in the TLS handshake");
    throw ETLSError("TLS handshake with " + host + " failed: " + ec.message()
        + " (is this the server's TLS port, and does it serve TLS?)");
}

namespace {

constexpr std::size_t FirstChunk = 4096;

} // namespace

TDSTLSChannel::TDSTLSChannel(
    boost::asio::ip::tcp::socket socket, std::shared_ptr<ssl::context> context, std::size_t readChunk)
    : FContext(std::move(context))
    , FHandshake(std::make_unique<ssl::stream<TDSDeadlineStream>>(std::move(socket), *FContext))
    , FReadChunk(readChunk)
    , FChunk(std::min(FirstChunk, readChunk))
{ }

// Says goodbye on a connection that was never closed; after Close the socket is no longer open and
// nothing is sent.
TDSTLSChannel::~TDSTLSChannel()
{
    if (FStream && FStream->Socket().is_open())
        FStream->EndSending();
}

TDSDeadlineStream& TDSTLSChannel::Layer()
{
    // Adopt fills FStream before it drops FHandshake, so one of the two is there at any time.
    return FStream ? *FStream : FHandshake->next_layer();
}

void TDSTLSChannel::ClientHandshake(const std::string& host)
{
    try {
        HandshakeAsClient(*FHandshake, host, FTimeout);
        Adopt();
    } catch (...) {
        FBroken = true;
        throw;
    }
}

void TDSTLSChannel::Adopt()
{
    auto& socket = FHandshake->next_layer().Socket();
    std::string early;
    auto state = net::TTLSPolicy::TakeOver(
        FHandshake->native_handle(), static_cast<int>(socket.native_handle()), early);
    if (!state)
        throw EConnectionLost("The TLS connection cannot go on: no memory for its state");
    auto moved = std::move(socket);
    // Shutdown may come from another thread and picks its layer under the same lock, so the
    // handshake stream is not freed while it is in use there.
    std::lock_guard lock(FSwap);
    FStream.emplace(std::move(moved), std::move(state));
    FHandshake.reset();
    // Bytes that came in along with the handshake: without this, a request sent right behind it
    // would be lost.
    FDecoder.Feed(early);
}

void TDSTLSChannel::WaitForRequest(boost::asio::io_context& loop, TReady ready)
{
    if (!FStream)
        return Handshake(loop, std::move(ready));
    // Input already taken off the socket would not make it readable again, so a wait could last
    // until the idle timeout. The handler is posted, not called, so that it runs on the loop and
    // not inside this call.
    if (!FDecoder.Empty() || FStream->HoldsInput())
        return boost::asio::post(loop, [ready = std::move(ready)] { ready({}); });
    FStream->Socket().async_wait(boost::asio::ip::tcp::socket::wait_read, std::move(ready));
}

// On the loop: a client that speaks plaintext fails at its first bytes, one that never finishes
// runs into the io timeout, which cancels the handshake.
void TDSTLSChannel::Handshake(boost::asio::io_context& loop, TReady ready)
{
    // With an io timeout of 0 the default applies, so that a handshake always has a limit.
    const auto limit = FTimeout.count() > 0 ? FTimeout : net::TTLSPolicy::DefaultHandshakeTimeout;
    FHandshakeTimer.emplace(loop);
    FHandshakeTimer->expires_after(limit);
    FHandshakeTimer->async_wait([this](const boost::system::error_code& ec) {
        if (!ec)
            CancelWait();
    });
    FHandshake->async_handshake(
        ssl::stream_base::server, [this, &loop, ready = std::move(ready)](boost::system::error_code ec) {
            FHandshakeTimer->cancel();
            if (!ec) {
                try {
                    Adopt();
                } catch (const std::exception&) {
                    ec = boost::asio::error::no_memory;
                }
            }
            if (ec) {
                FBroken = true;
                LogFailure(ec);
                return ready(ec);
            }
            // FStream is set now, so this call goes on to wait for input: `ready` without an error
            // means that a request has begun, not just that the handshake is done.
            WaitForRequest(loop, ready);
        });
}

void TDSTLSChannel::LogFailure(const boost::system::error_code& ec)
{
    if (!FFailures)
        return;
    boost::system::error_code ignored;
    const auto peer = Layer().Socket().remote_endpoint(ignored);
    // CancelWait makes the pending handshake end with operation_aborted, whose own message would
    // not say that time ran out.
    FFailures->Failed("tcp", ignored ? std::string() : peer.address().to_string(),
        ec == boost::asio::error::operation_aborted ? std::string("not finished within the io timeout")
                                                    : ec.message());
}

void TDSTLSChannel::CancelWait() noexcept
{
    boost::system::error_code ignored;
    Layer().Socket().cancel(ignored);
}

void TDSTLSChannel::MoveTo(boost::asio::io_context& context)
{
    Layer().MoveTo(context);
}

void TDSTLSChannel::ReleaseIdle() noexcept
{
    TDSChannel::ReleaseIdle();
    // Undoes the growth of ReadWithin, so that an idle connection starts again with small reads.
    FChunk = std::min(FirstChunk, FReadChunk);
    if (FStream)
        FStream->ReleaseIdle();
}

// Frames already in the decoder are handed out before the socket is read again. `quiet` counts
// only while the decoder is empty: with part of a frame in it the request has begun, and running
// out of time is then a failure that breaks the channel.
std::optional<protocol::TFrame> TDSTLSChannel::ReadWithin(std::chrono::milliseconds firstByte, bool quiet)
{
    auto& stream = *FStream;
    // With `quiet`, a request that has not begun by then is no failure: nothing, and the channel
    // still sound.
    stream.Begin(firstByte, FTimeout, quiet && FDecoder.Empty());
    for (;;) {
        if (auto frame = NextFrame())
            return frame;
        CountLargeFrame();
        auto space = FDecoder.Space(FChunk);
        boost::system::error_code ec;
        std::size_t got = 0;
        try {
            got = stream.read_some(boost::asio::buffer(space.data(), space.size()), ec);
        } catch (const TDSDeadlineStream::TQuiet&) {
            return std::nullopt;
        }
        if (ec)
            Fail(ec);
        FDecoder.Commit(got);
        // A full read suggests that more is waiting. With a read chunk of 32768, three full reads
        // take the size from 4096 to 32768.
        if (got == space.size() && FChunk < FReadChunk)
            FChunk *= 2; // big frames: read in bigger pieces
    }
}

void TDSTLSChannel::Write(const std::string& frame)
{
    FStream->Begin(FTimeout, FTimeout);
    boost::system::error_code ec;
    // Tells Shutdown to cut the connection off. The write reports through `ec` and does not throw
    // for it, so the flag is cleared before Fail throws.
    FWriting = true;
    boost::asio::write(*FStream, boost::asio::buffer(frame), ec);
    FWriting = false;
    if (ec)
        Fail(ec);
}

// Always throws, so its callers need no return after it. On a timeout the decoder tells the cases
// apart: bytes left in it mean that a frame was cut short. A peer that closes without TLS's close
// alert gives stream_truncated and is reported like an orderly end.
void TDSTLSChannel::Fail(const boost::system::error_code& ec)
{
    FBroken = true;
    if (ec == boost::asio::error::timed_out)
        throw EConnectionLost("Timed out after " + std::to_string(FStream->LastWait().count())
            + " ms waiting for " + (FDecoder.Empty() ? "the peer" : "the rest of a frame"));
    if (ec == boost::asio::error::eof || ec == ssl::error::stream_truncated)
        throw EConnectionLost("Connection closed by the peer");
    throw EConnectionLost("Connection lost: " + ec.message());
}

// A connection that waits for a request, or reads one, is woken by the end of its reading alone: it
// then ends as any other does, with TLS's close alert. One that writes is cut off at once, as it
// may be writing to a peer that reads nothing.
void TDSTLSChannel::Shutdown() noexcept
{
    std::lock_guard lock(FSwap);
    // During the handshake the first argument is false too, so a connection in that stage is also
    // cut off at once.
    Layer().Shutdown(FStream && !FWriting);
}

// The order matters: the alert needs the socket open, and draining comes before the close, since
// closing with unread input could reset the connection and destroy an error frame on its way.
// Before the handshake is done there is only the socket to close.
void TDSTLSChannel::Close(bool drain) noexcept
{
    EndOfCall();
    auto& layer = Layer();
    if (FStream && layer.Socket().is_open()) {
        layer.EndSending(); // TLS's close alert, then the end
        if (drain)
            DrainPeer(layer.Socket().native_handle());
    }
    layer.Close();
}

} // namespace remoting
