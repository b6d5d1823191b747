#pragma once

#include "platform/remoting/TDSFrameDecoder.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <mutex>
#include <string>

namespace remoting {

// Frames over a connected, blocking TCP socket: the one place where both ends of the protocol
// meet the network. Read and write failures raise EConnectionLost; a bad frame EProtocolError.
class TDSFrameChannel {
public:
    explicit TDSFrameChannel(boost::asio::ip::tcp::socket socket, std::size_t readChunk = 32 * 1024);

    protocol::TFrame ReadFrame();
    // As ReadFrame, but waits up to the idle timeout for the frame to begin: the next request.
    protocol::TFrame ReadRequest();
    void WriteFrame(const std::string& frame);

    // How long the peer may keep us waiting: idle between requests, io for everything else (the
    // rest of a frame, the answer to a call-back, room to write). Zero waits for ever. A wait that
    // runs out fails with EConnectionLost, so a silent peer cannot hold the connection for ever.
    void SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io);

    // True once a read or write failed or a bad frame arrived: the stream is out of step for good.
    bool Broken() const { return FBroken; }
    // What arrived and was not yet taken as a frame (see TDSFrameDecoder::Pending).
    std::string_view Pending() const { return FDecoder.Pending(); }
    void MarkBroken() { FBroken = true; }
    boost::asio::ip::tcp::socket& Socket() { return FSocket; }
    // Wakes a thread blocked in ReadFrame or WriteFrame from any other thread.
    void Shutdown() noexcept;
    // Closes the socket, so the peer sees the end at once; later Shutdown calls do nothing.
    void Close() noexcept;

private:
    protocol::TFrame Read(std::chrono::milliseconds firstByteTimeout);
    void WaitFor(short events, std::chrono::milliseconds timeout);

    boost::asio::ip::tcp::socket FSocket;
    TDSFrameDecoder FDecoder;
    std::size_t FReadChunk;
    std::size_t FChunk; // starts small, so that an idle connection costs one page
    std::chrono::milliseconds FIdleTimeout { 0 };
    std::chrono::milliseconds FTimeout { 0 };
    bool FBroken { false };
    std::mutex FCloseLock; // keeps Shutdown off a descriptor that Close has given back
};

} // namespace remoting
