#include "platform/remoting/TDSFrameChannel.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSByteBudget.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace remoting {

TDSFrameChannel::TDSFrameChannel(boost::asio::ip::tcp::socket socket, std::size_t readChunk)
    : FSocket(std::move(socket))
    , FReadChunk(readChunk)
    , FChunk(std::min<std::size_t>(4096, readChunk))
{
    boost::system::error_code ec;
    FSocket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

void TDSFrameChannel::SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io)
{
    FIdleTimeout = idle;
    FTimeout = io;
}

protocol::TFrame TDSFrameChannel::ReadFrame()
{
    return Read(FTimeout);
}

protocol::TFrame TDSFrameChannel::ReadRequest()
{
    return Read(FIdleTimeout);
}

protocol::TFrame TDSFrameChannel::Read(std::chrono::milliseconds firstByteTimeout)
{
    // The first byte may be waited for as long as the caller says; from there the whole frame has
    // FTimeout, so that a peer dripping a byte now and then cannot hold the connection.
    std::optional<TClock::time_point> deadline;
    for (;;) {
        std::optional<protocol::TFrame> frame;
        try {
            frame = FDecoder.Next();
        } catch (...) {
            FBroken = true;
            throw;
        }
        if (frame) {
            FCounted = false;
            return *frame;
        }
        if (!FCounted && FBudget)
            if (const auto length = FDecoder.PendingLength(); length > TDSByteBudget::SmallFrameSize)
                TakeBudgetFor(length);
        if (!deadline && !FDecoder.Empty() && FTimeout.count() > 0)
            deadline = TClock::now() + FTimeout;
        auto space = FDecoder.Space(FChunk);
        if (deadline)
            WaitUntil(POLLIN, *deadline, "the rest of a frame");
        else if (firstByteTimeout.count() > 0)
            WaitFor(POLLIN, firstByteTimeout);
        boost::system::error_code ec;
        auto count = FSocket.read_some(boost::asio::buffer(space.data(), space.size()), ec);
        FBroken = FBroken || ec;
        if (ec == boost::asio::error::eof)
            throw EConnectionLost("Connection closed by the peer");
        if (ec)
            throw EConnectionLost("Connection lost: " + ec.message());
        FDecoder.Commit(count);
        if (count == space.size() && FChunk < FReadChunk)
            FChunk *= 2; // big frames: read in bigger pieces
    }
}

void TDSFrameChannel::WriteFrame(const std::string& frame)
{
    const TDSByteBudget::TAnswerHold hold(FBudget, frame.size());
    // Sent without blocking and waited for with poll, so that a peer that reads nothing, or reads
    // a little now and then, runs into the timeout instead of holding the writer for ever: the whole
    // frame has FTimeout.
    const auto deadline = TClock::now() + FTimeout;
    for (std::size_t sent = 0; sent < frame.size();) {
        auto n = ::send(
            FSocket.native_handle(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (FTimeout.count() > 0)
                WaitUntil(POLLOUT, deadline, "room to write");
            else
                WaitFor(POLLOUT, FTimeout);
        } else if (errno != EINTR) {
            FBroken = true;
            throw EConnectionLost("Connection lost: "
                + boost::system::error_code(errno, boost::system::system_category()).message());
        }
    }
}

void TDSFrameChannel::WaitFor(short events, std::chrono::milliseconds timeout)
{
    pollfd p { FSocket.native_handle(), events, 0 };
    int n;
    do
        n = ::poll(&p, 1, timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1);
    while (n < 0 && errno == EINTR);
    if (n == 0) {
        FBroken = true;
        throw EConnectionLost(
            "Timed out after " + std::to_string(timeout.count()) + " ms waiting for the peer");
    }
    // Errors and hang-ups are left to the read or write that follows, which reports them.
}

void TDSFrameChannel::WaitUntil(short events, TClock::time_point deadline, const char* what)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0) {
        FBroken = true;
        throw EConnectionLost(
            std::string("Timed out after ") + std::to_string(FTimeout.count()) + " ms waiting for " + what);
    }
    WaitFor(events, left);
}

void TDSFrameChannel::TakeBudgetFor(std::size_t length)
{
    if (!FBudget->TryTake(length)) {
        FBroken = true;
        throw EServerBusy(FBudget->NoRoomFor("frame", length));
    }
    FHeld += length;
    FCounted = true;
}

void TDSFrameChannel::EndOfCall() noexcept
{
    FDecoder.Compact();
    if (FHeld > 0)
        FBudget->Give(std::exchange(FHeld, 0));
}

void TDSFrameChannel::Shutdown() noexcept
{
    // Asio's own shutdown may not race a blocking read on the same socket object; the system call
    // may, and it wakes that read on Linux, where closing the descriptor would not.
    std::lock_guard lock(FCloseLock);
    if (FSocket.is_open())
        ::shutdown(FSocket.native_handle(), SHUT_RDWR);
}

void TDSFrameChannel::Close(bool drain) noexcept
{
    EndOfCall();
    if (drain && FSocket.is_open() && ::shutdown(FSocket.native_handle(), SHUT_WR) == 0) {
        const auto deadline = TClock::now() + std::chrono::seconds(2);
        char sink[4096];
        for (auto left = std::chrono::milliseconds(2000); left.count() > 0;
             left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now())) {
            pollfd p { FSocket.native_handle(), POLLIN, 0 };
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0
                || ::recv(FSocket.native_handle(), sink, sizeof sink, MSG_DONTWAIT) <= 0)
                break;
        }
    }
    std::lock_guard lock(FCloseLock);
    boost::system::error_code ec;
    FSocket.close(ec);
}

} // namespace remoting
