#pragma once

#include "platform/remoting/TDSFrameDecoder.h"

#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace remoting {

class TDSByteBudget;

// Frames over a connected, blocking TCP socket: the one place where both ends of the protocol
// meet the network. Read and write failures raise EConnectionLost; a bad frame EProtocolError.
class TDSFrameChannel {
public:
    explicit TDSFrameChannel(boost::asio::ip::tcp::socket socket, std::size_t readChunk = 32 * 1024);

    protocol::TFrame ReadFrame();
    // As ReadFrame, but waits up to the idle timeout for the frame to begin: the next request.
    protocol::TFrame ReadRequest();
    void WriteFrame(const std::string& frame);

    // How long the peer may keep us waiting: idle for the first byte of the next request; io for the
    // first byte of any other frame (the answer to a call-back), then io again for a whole frame from
    // its first byte to its last, and io for writing a whole frame. Zero waits for ever. A wait that
    // runs out fails with EConnectionLost, so a silent or dripping peer cannot hold the connection.
    void SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io);

    // Large frames read and written count against the budget, if there is one: a large frame that
    // does not fit is refused with EServerBusy before its body is read, and the connection is of no
    // further use. What a call took is held until EndOfCall, with what the call made of it.
    void SetBudget(TDSByteBudget* budget) { FBudget = budget; }
    // Gives back the budget of the call and the buffer of its large frames.
    void EndOfCall() noexcept;
    // Gives back the buffer of large frames already used; the frames' bytes are gone.
    void ReleaseFrames() { FDecoder.Compact(); }

    // True once a read or write failed or a bad frame arrived: the stream is out of step for good.
    bool Broken() const { return FBroken; }
    // What arrived and was not yet taken as a frame (see TDSFrameDecoder::Pending).
    std::string_view Pending() const { return FDecoder.Pending(); }
    void MarkBroken() { FBroken = true; }
    boost::asio::ip::tcp::socket& Socket() { return FSocket; }
    // Wakes a thread blocked in ReadFrame or WriteFrame from any other thread.
    void Shutdown() noexcept;
    // Closes the socket, so the peer sees the end at once; later Shutdown calls do nothing. With
    // `drain`, the end is sent first and what the peer still sends is read and dropped for up to two
    // seconds, so that an error frame just written is not destroyed by a reset.
    void Close(bool drain = false) noexcept;

private:
    using TClock = std::chrono::steady_clock;

    protocol::TFrame Read(std::chrono::milliseconds firstByteTimeout);
    void WaitFor(short events, std::chrono::milliseconds timeout);
    void WaitUntil(short events, TClock::time_point deadline, const char* what);
    void TakeBudgetFor(std::size_t length);

    boost::asio::ip::tcp::socket FSocket;
    TDSFrameDecoder FDecoder;
    std::size_t FReadChunk;
    std::size_t FChunk; // starts small, so that an idle connection costs one page
    std::chrono::milliseconds FIdleTimeout { 0 };
    std::chrono::milliseconds FTimeout { 0 };
    bool FBroken { false };
    TDSByteBudget* FBudget { nullptr };
    std::size_t FHeld { 0 }; // taken from the budget for the call in hand
    bool FCounted { false }; // the frame being read is counted in FHeld
    std::mutex FCloseLock; // keeps Shutdown off a descriptor that Close has given back
};

} // namespace remoting
