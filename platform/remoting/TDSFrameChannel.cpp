#include "platform/remoting/TDSFrameChannel.h"

#include "platform/remoting/Errors.h"

#include <algorithm>
#include <boost/asio/write.hpp>
#include <sys/socket.h>

namespace remoting {

TDSFrameChannel::TDSFrameChannel(boost::asio::ip::tcp::socket socket, std::size_t readChunk)
    : FSocket(std::move(socket))
    , FReadChunk(readChunk)
    , FChunk(std::min<std::size_t>(4096, readChunk))
{
    boost::system::error_code ec;
    FSocket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
}

protocol::TFrame TDSFrameChannel::ReadFrame()
{
    for (;;) {
        std::optional<protocol::TFrame> frame;
        try {
            frame = FDecoder.Next();
        } catch (...) {
            FBroken = true;
            throw;
        }
        if (frame)
            return *frame;
        auto space = FDecoder.Space(FChunk);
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
    boost::system::error_code ec;
    boost::asio::write(FSocket, boost::asio::buffer(frame), ec);
    FBroken = FBroken || ec;
    if (ec)
        throw EConnectionLost("Connection lost: " + ec.message());
}

void TDSFrameChannel::Shutdown() noexcept
{
    // Asio's own shutdown may not race a blocking read on the same socket object; the system call
    // may, and it wakes that read on Linux, where closing the descriptor would not.
    std::lock_guard lock(FCloseLock);
    if (FSocket.is_open())
        ::shutdown(FSocket.native_handle(), SHUT_RDWR);
}

void TDSFrameChannel::Close() noexcept
{
    std::lock_guard lock(FCloseLock);
    boost::system::error_code ec;
    FSocket.close(ec);
}

} // namespace remoting
