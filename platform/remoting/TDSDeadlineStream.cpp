#include "platform/remoting/TDSDeadlineStream.h"

#include "platform/remoting/TDSChannel.h"

#include <boost/asio/error.hpp>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace remoting {

TDSDeadlineStream::TDSDeadlineStream(boost::asio::ip::tcp::socket socket)
    : FSocket(std::move(socket))
    , FDescriptor(FSocket.native_handle())
{
    boost::system::error_code ec;
    FSocket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

void TDSDeadlineStream::Begin(std::chrono::milliseconds firstByte, std::chrono::milliseconds io, bool quiet)
{
    FFirstByte = firstByte;
    FIO = io;
    FQuiet = quiet;
    FStarted = false;
    FReadDeadline.reset();
    FWriteDeadline.reset();
    if (io.count() > 0)
        FWriteDeadline = TClock::now() + io;
}

void TDSDeadlineStream::Restart()
{
    FStarted = false;
    FReadDeadline.reset();
}

void TDSDeadlineStream::MoveTo(boost::asio::io_context& context)
{
    MoveSocket(FSocket, context);
}

bool TDSDeadlineStream::WaitFor(short events, std::optional<TClock::time_point> deadline)
{
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - TClock::now());
            if (left.count() <= 0)
                return false;
            timeout = static_cast<int>(left.count());
        }
        pollfd p { FDescriptor, events, 0 };
        const int n = ::poll(&p, 1, timeout);
        if (n > 0)
            return true; // errors and hang-ups are left to the call that follows, which reports them
        if (n < 0 && errno != EINTR)
            return true;
    }
}

std::size_t TDSDeadlineStream::ReadSome(void* data, std::size_t size, boost::system::error_code& ec)
{
    ec = {};
    for (;;) {
        std::optional<TClock::time_point> deadline = FReadDeadline;
        if (!FStarted && FFirstByte.count() > 0)
            deadline = TClock::now() + FFirstByte;
        const auto wait = FStarted ? FIO : FFirstByte;
        if (!WaitFor(POLLIN, deadline)) {
            if (!FStarted && FQuiet)
                throw TQuiet {};
            FLastWait = wait;
            ec = boost::asio::error::timed_out;
            return 0;
        }
        const auto n = ::recv(FDescriptor, data, size, MSG_DONTWAIT);
        if (n > 0) {
            if (!FStarted && FIO.count() > 0)
                FReadDeadline = TClock::now() + FIO;
            FStarted = true;
            return static_cast<std::size_t>(n);
        }
        if (n == 0) {
            ec = boost::asio::error::eof;
            return 0;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            ec = boost::system::error_code(errno, boost::system::system_category());
            return 0;
        }
    }
}

std::size_t TDSDeadlineStream::WriteSome(iovec* parts, std::size_t count, boost::system::error_code& ec)
{
    ec = {};
    if (count == 0)
        return 0;
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    for (;;) {
        const auto n = ::sendmsg(FDescriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!WaitFor(POLLOUT, FWriteDeadline)) {
                FLastWait = FIO;
                ec = boost::asio::error::timed_out;
                return 0;
            }
        } else if (errno != EINTR) {
            ec = boost::system::error_code(errno, boost::system::system_category());
            return 0;
        }
    }
}

void TDSDeadlineStream::Shutdown() noexcept
{
    // The system call may race a blocked read on Linux, and wakes it; closing would not.
    std::lock_guard lock(FCloseLock);
    if (!FClosed)
        ::shutdown(FDescriptor, SHUT_RDWR);
}

void TDSDeadlineStream::Close() noexcept
{
    std::lock_guard lock(FCloseLock);
    FClosed = true;
    boost::system::error_code ec;
    FSocket.close(ec);
}

void teardown(boost::beast::role_type, TDSDeadlineStream& stream, boost::system::error_code& ec)
{
    // The closing handshake is over: send the end, and close.
    ec = {};
    if (stream.Socket().is_open())
        ::shutdown(stream.Socket().native_handle(), SHUT_WR);
    stream.Close();
}

} // namespace remoting
