#include "platform/remoting/TDSFrameChannel.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/remoting/Errors.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace remoting {

namespace {

constexpr std::size_t FirstChunk = 4096;

} // namespace

TDSFrameChannel::TDSFrameChannel(boost::asio::ip::tcp::socket socket, std::size_t readChunk)
    : FSocket(std::move(socket))
    , FDescriptor(FSocket.native_handle())
    , FReadChunk(readChunk)
    , FChunk(std::min(FirstChunk, readChunk))
{
    boost::system::error_code ec;
    FSocket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

void TDSFrameChannel::WaitForRequest(boost::asio::io_context&, TReady ready)
{
    FSocket.async_wait(boost::asio::ip::tcp::socket::wait_read, std::move(ready));
}

void TDSFrameChannel::CancelWait() noexcept
{
    boost::system::error_code ignored;
    FSocket.cancel(ignored);
}

void TDSFrameChannel::MoveTo(boost::asio::io_context& context)
{
    MoveSocket(FSocket, context);
    FBlocking = false; // an event loop's wait makes the descriptor non-blocking
}

void TDSFrameChannel::ReleaseIdle() noexcept
{
    TDSChannel::ReleaseIdle();
    FChunk = std::min(FirstChunk, FReadChunk);
}

std::optional<protocol::TFrame> TDSFrameChannel::ReadWithin(std::chrono::milliseconds firstByte, bool quiet)
{
    // The first byte may be waited for as long as the caller says; from there the whole frame has
    // FTimeout, so that a peer dripping a byte now and then cannot hold the connection.
    std::optional<TClock::time_point> deadline;
    for (;;) {
        if (auto frame = NextFrame())
            return frame;
        CountLargeFrame();
        if (!deadline && !FDecoder.Empty() && FTimeout.count() > 0)
            deadline = TClock::now() + FTimeout;
        auto space = FDecoder.Space(FChunk);
        ssize_t count;
        if (deadline) {
            WaitUntil(POLLIN, *deadline, "the rest of a frame");
            do
                count = ::recv(FDescriptor, space.data(), space.size(), MSG_DONTWAIT);
            while (count < 0 && errno == EINTR);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue; // woken for nothing
        } else {
            count = ReceiveWithin(space, firstByte);
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (quiet && FDecoder.Empty())
                    return std::nullopt;
                TimedOut(firstByte, "the peer");
            }
        }
        if (count == 0) {
            FBroken = true;
            throw EConnectionLost("Connection closed by the peer");
        }
        if (count < 0) {
            FBroken = true;
            throw EConnectionLost("Connection lost: "
                + boost::system::error_code(errno, boost::system::system_category()).message());
        }
        const auto got = static_cast<std::size_t>(count);
        FDecoder.Commit(got);
        if (got == space.size() && FChunk < FReadChunk)
            FChunk *= 2; // big frames: read in bigger pieces
    }
}

void TDSFrameChannel::Write(const std::string& frame)
{
    // Sent without blocking and waited for with poll, so that a peer that reads nothing, or reads
    // a little now and then, runs into the timeout instead of holding the writer for ever: the whole
    // frame has FTimeout.
    const auto deadline = TClock::now() + FTimeout;
    for (std::size_t sent = 0; sent < frame.size();) {
        auto n = ::send(FDescriptor, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (FTimeout.count() > 0)
                WaitUntil(POLLOUT, deadline, "room to write");
            else
                WaitFor(POLLOUT, FTimeout);
        } else if (errno != EINTR) {
            throw EConnectionLost("Connection lost: "
                + boost::system::error_code(errno, boost::system::system_category()).message());
        }
    }
}

// The wait for a frame's first byte is the receive itself, blocking with the socket's own timeout:
// one system call where a poll and a receive would take two, which is most of what a short call
// costs beyond the network's own work. Mode and timeout are set only when they change: the timeout
// is the same from one request to the next, and only an event loop's wait leaves the descriptor
// non-blocking.
ssize_t TDSFrameChannel::ReceiveWithin(std::span<char> space, std::chrono::milliseconds timeout)
{
    if (!FBlocking) {
        const int flags = ::fcntl(FDescriptor, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) != 0)
            ::fcntl(FDescriptor, F_SETFL, flags & ~O_NONBLOCK);
        FBlocking = true;
    }
    if (timeout != FReceiveTimeout) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
        const timeval limit { static_cast<time_t>(seconds.count()),
            static_cast<suseconds_t>(std::chrono::microseconds(timeout - seconds).count()) };
        ::setsockopt(FDescriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        FReceiveTimeout = timeout;
    }
    ssize_t count;
    do
        count = ::recv(FDescriptor, space.data(), space.size(), 0);
    while (count < 0 && errno == EINTR);
    return count;
}

bool TDSFrameChannel::WaitFor(short events, std::chrono::milliseconds timeout)
{
    pollfd p { FDescriptor, events, 0 };
    int n;
    do
        n = ::poll(&p, 1, timeout.count() > 0 ? static_cast<int>(timeout.count()) : -1);
    while (n < 0 && errno == EINTR);
    // Errors and hang-ups are left to the read or write that follows, which reports them.
    return n != 0;
}

void TDSFrameChannel::WaitUntil(short events, TClock::time_point deadline, const char* what)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    if (left.count() <= 0 || !WaitFor(events, left))
        TimedOut(FTimeout, what);
}

void TDSFrameChannel::TimedOut(std::chrono::milliseconds wait, const char* what)
{
    FBroken = true;
    throw EConnectionLost(
        std::string("Timed out after ") + std::to_string(wait.count()) + " ms waiting for " + what);
}

void TDSFrameChannel::Shutdown() noexcept
{
    // The system call may race a blocking read on Linux, and wakes it; closing the descriptor
    // would not.
    std::lock_guard lock(FCloseLock);
    if (!FClosed)
        ::shutdown(FDescriptor, SHUT_RDWR);
}

void TDSFrameChannel::Close(bool drain) noexcept
{
    EndOfCall();
    if (drain && FSocket.is_open())
        DrainPeer(FDescriptor);
    std::lock_guard lock(FCloseLock);
    FClosed = true;
    boost::system::error_code ec;
    FSocket.close(ec);
}

} // namespace remoting
