#include "platform/remoting/TDSDeadlineStream.h"

#include "platform/remoting/TDSChannel.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

namespace remoting {

TDSDeadlineStream::TDSDeadlineStream(boost::asio::ip::tcp::socket socket, std::shared_ptr<ssl_st> tls)
    : FSocket(std::move(socket))
    , FDescriptor(FSocket.native_handle())
    , FTLS(std::move(tls))
{
    boost::system::error_code ec;
    FSocket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    // TLS reads and writes the descriptor itself, and must never block on it. Its record buffers
    // stay while the connection is busy: made and freed for every record, they cost a short call a
    // good part of its time; ReleaseIdle gives them back when it waits.
    if (FTLS) {
        FSocket.native_non_blocking(true, ec);
        SSL_clear_mode(FTLS.get(), SSL_MODE_RELEASE_BUFFERS);
    }
}

void TDSDeadlineStream::ReleaseIdle() noexcept
{
    // Kept (the call fails) when they hold bytes of a record not yet read.
    if (FTLS)
        SSL_free_buffers(FTLS.get());
}

void TDSDeadlineStream::Begin(std::chrono::milliseconds firstByte, std::chrono::milliseconds io, bool quiet)
{
    FFirstByte = firstByte;
    FIO = io;
    FQuiet = quiet;
    FStarted = false;
    FReadDeadline.reset();
    FFirstByteDeadline.reset();
    FWriteDeadline.reset();
    if (io.count() > 0)
        FWriteDeadline = TClock::now() + io;
}

void TDSDeadlineStream::Restart()
{
    FStarted = false;
    FReadDeadline.reset();
    FFirstByteDeadline.reset();
}

void TDSDeadlineStream::MoveTo(boost::asio::io_context& context)
{
    MoveSocket(FSocket, context);
    FBlocking = false; // an event loop's wait may make the descriptor non-blocking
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
    if (FTLS)
        return ReadTLS(data, size, ec);
    // Waited for first, unless TLS holds bytes already: a wait and a receive, not a receive that
    // finds nothing besides.
    short wait = HoldsInput() ? 0 : POLLIN;
    for (;;) {
        if (wait != 0) {
            if (!FStarted && !FFirstByteDeadline && FFirstByte.count() > 0)
                FFirstByteDeadline = TClock::now() + FFirstByte;
            if (!WaitFor(wait, FStarted ? FReadDeadline : FFirstByteDeadline)) {
                if (!FStarted && FQuiet)
                    throw TQuiet {};
                FLastWait = FStarted ? FIO : FFirstByte;
                ec = boost::asio::error::timed_out;
                return 0;
            }
        }
        wait = POLLIN;
        const auto n = Receive(data, size, wait, ec);
        if (n >= 0)
            return Received(n, ec);
        if (wait == 0)
            return 0;
    }
}

std::size_t TDSDeadlineStream::Received(ssize_t n, boost::system::error_code& ec)
{
    if (n == 0) {
        ec = boost::asio::error::eof;
        return 0;
    }
    if (!FStarted && FIO.count() > 0)
        FReadDeadline = TClock::now() + FIO;
    FStarted = true;
    return static_cast<std::size_t>(n);
}

// TLS waits in the receive itself, blocking with the socket's own timeout: one system call per
// record where a poll and a receive would take two. A message's first wait has the first-byte time
// (set once, as it is the same from one message to the next); the waits after it what is left.
std::size_t TDSDeadlineStream::ReadTLS(void* data, std::size_t size, boost::system::error_code& ec)
{
    Block();
    for (;;) {
        if (!HoldsInput()) {
            std::chrono::microseconds wait { 0 };
            std::optional<TClock::time_point> deadline = FStarted ? FReadDeadline : FFirstByteDeadline;
            if (!FStarted && !FFirstByteDeadline && FFirstByte.count() > 0) {
                FFirstByteDeadline = TClock::now() + FFirstByte;
                wait = FFirstByte;
            } else if (deadline) {
                wait = std::chrono::ceil<std::chrono::microseconds>(*deadline - TClock::now());
                if (wait.count() <= 0) {
                    if (!FStarted && FQuiet)
                        throw TQuiet {};
                    FLastWait = FStarted ? FIO : FFirstByte;
                    ec = boost::asio::error::timed_out;
                    return 0;
                }
            }
            if (wait != FReceiveTimeout) {
                const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
                const timeval limit { static_cast<time_t>(seconds.count()),
                    static_cast<suseconds_t>((wait - seconds).count()) };
                ::setsockopt(FDescriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                FReceiveTimeout = wait;
            }
        }
        short events = POLLIN;
        const auto n = Receive(data, size, events, ec);
        if (n >= 0)
            return Received(n, ec);
        if (events == 0)
            return 0;
        // A write the TLS state needs first: waited for as a write is.
        if (events == POLLOUT && !WaitFor(POLLOUT, FStarted ? FReadDeadline : FFirstByteDeadline)) {
            FLastWait = FStarted ? FIO : FFirstByte;
            ec = boost::asio::error::timed_out;
            return 0;
        }
    }
}

// Blocking, so that TLS's reads wait in the receive; a write that blocks does so for the io time at
// most, so that a peer that reads nothing runs into the write's deadline all the same.
void TDSDeadlineStream::Block()
{
    if (!FBlocking) {
        const int flags = ::fcntl(FDescriptor, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) != 0)
            ::fcntl(FDescriptor, F_SETFL, flags & ~O_NONBLOCK);
        FBlocking = true;
    }
    if (FIO != FSendTimeout) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(FIO);
        const timeval limit { static_cast<time_t>(seconds.count()),
            static_cast<suseconds_t>(std::chrono::microseconds(FIO - seconds).count()) };
        ::setsockopt(FDescriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        FSendTimeout = FIO;
    }
}

std::size_t TDSDeadlineStream::WriteSome(iovec* parts, std::size_t count, boost::system::error_code& ec)
{
    ec = {};
    if (count == 0)
        return 0;
    for (;;) {
        short wait = POLLOUT;
        const auto n = Send(parts, count, wait, ec);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (wait == 0)
            return 0;
        if (!WaitFor(wait, FWriteDeadline)) {
            FLastWait = FIO;
            ec = boost::asio::error::timed_out;
            return 0;
        }
    }
}

namespace {

// SSL_get_error reads the thread's error queue, so it must be empty before each call; emptying an
// empty one walks all its slots, which costs a small record's call a good part of its time.
void ClearErrors()
{
    if (ERR_peek_error() != 0)
        ERR_clear_error();
}

// What a TLS call that moved nothing asks for: the events to wait for, or none and the failure.
ssize_t TLSWouldBlock(SSL* ssl, int result, short& wait, boost::system::error_code& ec)
{
    switch (SSL_get_error(ssl, result)) {
    case SSL_ERROR_WANT_READ:
        wait = POLLIN;
        return -1;
    case SSL_ERROR_WANT_WRITE:
        wait = POLLOUT;
        return -1;
    case SSL_ERROR_ZERO_RETURN:
        return 0;
    case SSL_ERROR_SYSCALL:
        wait = 0;
        ec = errno != 0 ? boost::system::error_code(errno, boost::system::system_category())
                        : boost::system::error_code(boost::asio::error::eof);
        return -1;
    default:
        wait = 0;
        ec = boost::asio::error::connection_reset;
        return -1;
    }
}

// What a plain socket call gave: the bytes moved, or -1 with the failure, or with the events still
// to wait for (`wait` as it was) when it would block.
ssize_t SocketResult(ssize_t n, short& wait, boost::system::error_code& ec)
{
    if (n >= 0)
        return n;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        wait = 0;
        ec = boost::system::error_code(errno, boost::system::system_category());
    }
    return -1;
}

} // namespace

ssize_t TDSDeadlineStream::Receive(void* data, std::size_t size, short& wait, boost::system::error_code& ec)
{
    if (FTLS) {
        ClearErrors();
        errno = 0;
        const int n = SSL_read(FTLS.get(), data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)));
        return n > 0 ? n : TLSWouldBlock(FTLS.get(), n, wait, ec);
    }
    return SocketResult(::recv(FDescriptor, data, size, MSG_DONTWAIT), wait, ec);
}

ssize_t TDSDeadlineStream::Send(iovec* parts, std::size_t count, short& wait, boost::system::error_code& ec)
{
    if (FTLS) {
        // One piece at a time: TLS makes a record of each, and the caller writes the rest after.
        Block();
        std::size_t first = 0;
        while (first + 1 < count && parts[first].iov_len == 0)
            ++first;
        ClearErrors();
        errno = 0;
        const int n = SSL_write(FTLS.get(), parts[first].iov_base,
            static_cast<int>(std::min<std::size_t>(parts[first].iov_len, INT_MAX)));
        if (n > 0)
            return n;
        const auto result = TLSWouldBlock(FTLS.get(), n, wait, ec);
        if (result == 0) { // the peer ended TLS: nothing more can be written
            wait = 0;
            ec = boost::asio::error::broken_pipe;
            return -1;
        }
        return result;
    }
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = count;
    return SocketResult(::sendmsg(FDescriptor, &message, MSG_NOSIGNAL | MSG_DONTWAIT), wait, ec);
}

bool TDSDeadlineStream::HoldsInput() const
{
    return FTLS && SSL_has_pending(FTLS.get()) == 1;
}

void TDSDeadlineStream::SendQuietly(const void* data, std::size_t size) noexcept
{
    iovec part { const_cast<void*>(data), size };
    short wait = 0;
    boost::system::error_code ec;
    Send(&part, 1, wait, ec);
}

void TDSDeadlineStream::EndSending() noexcept
{
    if (FTLS && SSL_is_init_finished(FTLS.get()) == 1) {
        // The close alert, if the socket takes it now: this may run on an event loop, and a peer
        // that reads nothing would hold it up to the io time otherwise.
        const int flags = ::fcntl(FDescriptor, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) == 0)
            ::fcntl(FDescriptor, F_SETFL, flags | O_NONBLOCK);
        FBlocking = false;
        ClearErrors();
        SSL_shutdown(FTLS.get());
        ERR_clear_error();
    }
    ::shutdown(FDescriptor, SHUT_WR);
}

void TDSDeadlineStream::Shutdown(bool readingOnly) noexcept
{
    // The system call may race a blocked read on Linux, and wakes it; closing would not.
    std::lock_guard lock(FCloseLock);
    if (!FClosed)
        ::shutdown(FDescriptor, readingOnly ? SHUT_RD : SHUT_RDWR);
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
        stream.EndSending();
    stream.Close();
}

} // namespace remoting
