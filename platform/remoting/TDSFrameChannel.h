#pragma once

#include "platform/remoting/TDSChannel.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace remoting {

// Frames over a connected TCP socket, read and written with deadlines: the one place where both
// ends of the protocol meet the network. A wait that runs out fails with EConnectionLost.
class TDSFrameChannel : public TDSChannel {
public:
    explicit TDSFrameChannel(boost::asio::ip::tcp::socket socket, std::size_t readChunk = 32 * 1024);

    boost::asio::ip::tcp::socket& Socket() { return FSocket; }
    void WaitForRequest(boost::asio::io_context& loop, TReady ready) override;
    void CancelWait() noexcept override;
    void MoveTo(boost::asio::io_context& context) override;
    void ReleaseIdle() noexcept override;
    // Wakes a thread blocked in a read or write from any other thread.
    void Shutdown() noexcept override;
    // Closes the socket, so the peer sees the end at once; later Shutdown calls do nothing. With
    // `drain`, the end is sent first and what the peer still sends is read and dropped for a while
    // (net::THTTPPolicy::LingerTimeout), so that an error frame just written is not destroyed by a
    // reset.
    void Close(bool drain = false) noexcept override;

protected:
    std::optional<protocol::TFrame> ReadWithin(std::chrono::milliseconds firstByte, bool quiet) override;
    void Write(const std::string& frame) override;

private:
    using TClock = std::chrono::steady_clock;

    // Waits for the events up to `timeout` (zero: for ever); false when it ran out.
    bool WaitFor(short events, std::chrono::milliseconds timeout);
    // One blocking receive into `space` that waits up to `timeout` (zero: for ever) for bytes to
    // come: what recv returns, with errno EAGAIN when the time ran out.
    ssize_t ReceiveWithin(std::span<char> space, std::chrono::milliseconds timeout);
    void WaitUntil(short events, TClock::time_point deadline, const char* what);
    [[noreturn]] void TimedOut(std::chrono::milliseconds wait, const char* what);

    boost::asio::ip::tcp::socket FSocket;
    int FDescriptor; // the socket's, kept apart so that Shutdown never touches the socket object
    std::size_t FReadChunk;
    std::size_t FChunk; // starts small, so that a connection's buffer is one page
    std::mutex FCloseLock; // keeps Shutdown off a descriptor that Close has given back
    bool FClosed { false };
    bool FBlocking { false }; // the descriptor is known to be in blocking mode
    std::chrono::milliseconds FReceiveTimeout { 0 }; // the socket's receive timeout as last set
};

} // namespace remoting
