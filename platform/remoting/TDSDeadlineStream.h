#pragma once

#include "platform/remoting/ThrowOnError.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>
#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/uio.h>
#include <utility>

struct ssl_st;

namespace remoting {

// A blocking TCP stream whose reads and writes run into deadlines, for a synchronous Beast
// WebSocket stream on top of it: a read waits up to the first-byte wait for its first byte, and
// from there everything read until Begin is called again has the io time; each write has the io
// time from Begin (or, outside a read, from the write's start). A wait that runs out fails with
// boost::asio::error::timed_out, so that a silent or dripping peer cannot hold the thread.
class TDSDeadlineStream {
public:
    using executor_type = boost::asio::ip::tcp::socket::executor_type;

    // Thrown by a read in a quiet wait whose first byte did not come: no message has begun, and the
    // WebSocket stream above, which was only looking for the next frame's header, is still sound.
    struct TQuiet { };

    // With TLS state (taken over from the HTTP connection it was upgraded from), everything read
    // and written goes through TLS on the descriptor.
    explicit TDSDeadlineStream(boost::asio::ip::tcp::socket socket, std::shared_ptr<ssl_st> tls = {});

    // Bytes that TLS has decrypted and no read has taken: the next message may be here already.
    bool HoldsInput() const;
    // Sends what the socket takes now, without waiting; for a last word before the end.
    void SendQuietly(const void* data, std::size_t size) noexcept;
    // Sends the end (over TLS, its close alert first); reading goes on.
    void EndSending() noexcept;
    // Gives back TLS's record buffers while the connection waits for its next message.
    void ReleaseIdle() noexcept;

    // Starts a message: its first byte may take `firstByte`, the rest of it `io`. Zero: for ever.
    // With `quiet`, a first byte that does not come in time is no failure: the read throws TQuiet.
    void Begin(std::chrono::milliseconds firstByte, std::chrono::milliseconds io, bool quiet = false);
    // A control frame (a ping) has been read whole: it began no message, so the next byte is the
    // first one again.
    void Restart();
    // Moves the socket to another context (see TDSChannel::MoveTo).
    void MoveTo(boost::asio::io_context& context);
    // What the last wait that ran out was for, in milliseconds.
    std::chrono::milliseconds LastWait() const { return FLastWait; }

    executor_type get_executor() { return FSocket.get_executor(); }
    boost::asio::ip::tcp::socket& Socket() { return FSocket; }

    // A TLS layer above does its server handshake on an event loop, through these, and everything
    // after it through the blocking reads and writes below.
    using lowest_layer_type = boost::asio::ip::tcp::socket;
    lowest_layer_type& lowest_layer() { return FSocket; }
    const lowest_layer_type& lowest_layer() const { return FSocket; }
    template<class Buffers, class Handler> auto async_read_some(const Buffers& buffers, Handler&& handler)
    {
        return FSocket.async_read_some(buffers, std::forward<Handler>(handler));
    }
    template<class Buffers, class Handler> auto async_write_some(const Buffers& buffers, Handler&& handler)
    {
        return FSocket.async_write_some(buffers, std::forward<Handler>(handler));
    }

    template<class Buffers> std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec)
    {
        auto buffer = *boost::asio::buffer_sequence_begin(buffers);
        return ReadSome(buffer.data(), buffer.size(), ec);
    }
    template<class Buffers> std::size_t write_some(const Buffers& buffers, boost::system::error_code& ec)
    {
        // A message's header and payload go out in one system call, so in one segment if small.
        iovec parts[16];
        std::size_t count = 0;
        for (auto it = boost::asio::buffer_sequence_begin(buffers);
             it != boost::asio::buffer_sequence_end(buffers) && count < std::size(parts); ++it) {
            boost::asio::const_buffer buffer(*it);
            if (buffer.size() > 0)
                parts[count++] = { const_cast<void*>(buffer.data()), buffer.size() };
        }
        return WriteSome(parts, count, ec);
    }
    template<class Buffers> std::size_t read_some(const Buffers& buffers)
    {
        return ThrowOnError([&](auto& ec) { return read_some(buffers, ec); });
    }
    template<class Buffers> std::size_t write_some(const Buffers& buffers)
    {
        return ThrowOnError([&](auto& ec) { return write_some(buffers, ec); });
    }

    // Wakes a thread blocked in a read or write from any other thread; `readingOnly` wakes only a
    // read, and leaves sending open for TLS's close alert.
    void Shutdown(bool readingOnly = false) noexcept;
    void Close() noexcept;

private:
    using TClock = std::chrono::steady_clock;

    std::size_t ReadSome(void* data, std::size_t size, boost::system::error_code& ec);
    std::size_t ReadTLS(void* data, std::size_t size, boost::system::error_code& ec);
    void Block();
    std::size_t WriteSome(iovec* parts, std::size_t count, boost::system::error_code& ec);
    // One receive or send, plain or through TLS, without waiting: bytes moved, 0 at the end, or -1
    // with the events to wait for in `wait` (none: a failure, in `ec`).
    ssize_t Receive(void* data, std::size_t size, short& wait, boost::system::error_code& ec);
    // What a receive that moved bytes (n > 0) or found the end (0) gives its read: the bytes, the
    // first of a message starting its io deadline, or eof.
    std::size_t Received(ssize_t n, boost::system::error_code& ec);
    ssize_t Send(iovec* parts, std::size_t count, short& wait, boost::system::error_code& ec);
    // Waits for the events until the deadline (none: for ever); false when it ran out.
    bool WaitFor(short events, std::optional<TClock::time_point> deadline);

    boost::asio::ip::tcp::socket FSocket;
    int FDescriptor; // the socket's, kept apart so that Shutdown never touches the socket object
    std::shared_ptr<ssl_st> FTLS;
    bool FBlocking { false }; // the descriptor is known to be in blocking mode (TLS's reads)
    std::chrono::microseconds FReceiveTimeout { 0 }; // the socket's receive timeout as last set
    std::chrono::milliseconds FSendTimeout { 0 }; // and its send timeout
    std::chrono::milliseconds FFirstByte { 0 };
    bool FQuiet { false };
    std::chrono::milliseconds FIO { 0 };
    std::optional<TClock::time_point> FReadDeadline; // set by the first byte of the message
    // Set by the first wait of the message: bytes that make no whole TLS record yet do not move it.
    std::optional<TClock::time_point> FFirstByteDeadline;
    std::optional<TClock::time_point> FWriteDeadline; // set by Begin
    bool FStarted { false }; // the first byte of the message has come
    std::chrono::milliseconds FLastWait { 0 };
    std::mutex FCloseLock; // keeps Shutdown off a descriptor that Close has given back
    bool FClosed { false };
};

// Beast ends a WebSocket connection through these, found by argument-dependent lookup.
void teardown(boost::beast::role_type role, TDSDeadlineStream& stream, boost::system::error_code& ec);

} // namespace remoting
