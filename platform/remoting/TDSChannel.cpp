/*
 * Does the bookkeeping around a carrier's own reads and writes, and gives carriers two helpers for
 * sockets. While a large frame arrives, CountLargeFrame charges its length to the budget once;
 * NextFrame takes the whole frame from the decoder and clears that mark for the next one;
 * EndOfCall gives back the sum. A failed write, a bad frame or a refused one marks the channel
 * broken before the exception leaves.
 */
#include "platform/remoting/TDSChannel.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSByteBudget.h"

#include <boost/asio/ip/tcp.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace remoting {

void TDSChannel::SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io)
{
    FIdleTimeout = idle;
    FTimeout = io;
}

void TDSChannel::WriteFrame(const std::string& frame)
{
    const TDSByteBudget::TAnswerHold hold(FBudget, frame.size());
    try {
        Write(frame);
    } catch (...) {
        FBroken = true;
        throw;
    }
}

std::optional<protocol::TFrame> TDSChannel::NextFrame()
{
    std::optional<protocol::TFrame> frame;
    try {
        frame = FDecoder.Next();
    } catch (...) {
        FBroken = true;
        throw;
    }
    if (frame)
        FCounted = false;
    return frame;
}

void TDSChannel::CountLargeFrame()
{
    if (FCounted || !FBudget)
        return;
    const auto length = FDecoder.PendingLength();
    if (length <= TDSByteBudget::SmallFrameSize)
        return;
    if (!FBudget->TryTake(length)) {
        FBroken = true;
        throw EServerBusy(FBudget->NoRoomFor("frame", length));
    }
    // Added up, not replaced: a call may read further large frames before EndOfCall.
    FHeld += length;
    FCounted = true;
}

void TDSChannel::EndOfCall() noexcept
{
    FDecoder.Compact();
    if (FHeld > 0)
        FBudget->Give(std::exchange(FHeld, 0));
}

void MoveSocket(boost::asio::ip::tcp::socket& socket, boost::asio::io_context& context)
{
    boost::system::error_code ec;
    // Asked before release, after which the socket has no descriptor to ask about.
    const auto protocol = socket.local_endpoint(ec).protocol();
    boost::asio::ip::tcp::socket moved(context);
    const auto descriptor = socket.release(ec);
    moved.assign(protocol, descriptor, ec);
    socket = std::move(moved);
}

void DrainPeer(int descriptor) noexcept
{
    if (::shutdown(descriptor, SHUT_WR) != 0)
        return;
    using TClock = std::chrono::steady_clock;
    const auto deadline = TClock::now() + net::THTTPPolicy::LingerTimeout;
    char sink[4096];
    // Rounded up, so that 0.4 ms left still polls for 1 ms. The deadline is fixed before the loop,
    // so a peer that keeps sending cannot extend it.
    for (auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()); left.count() > 0;
         left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now())) {
        pollfd p { descriptor, POLLIN, 0 };
        // Ends on a timeout, an error or the peer's own end, for which recv gives 0.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0
            || ::recv(descriptor, sink, sizeof sink, MSG_DONTWAIT) <= 0)
            break;
    }
}

} // namespace remoting
