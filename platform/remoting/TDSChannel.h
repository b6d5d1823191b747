#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace remoting {

class TDSByteBudget;

// A blocking carrier of the protocol's frames, as the server side of a connection sees it: the
// session and dispatch logic (TDSSessionRunner) and the call-backs (TDSServerCallback) run over it
// whatever carries the frames, a TCP byte stream or WebSocket messages. What every carrier does
// alike lives here once: the frame decoder, the books of the large-frame budget, the broken flag
// and the timeouts; a carrier adds only its own I/O. Read and write failures raise
// EConnectionLost; a bad frame EProtocolError; a large frame without room in the budget
// EServerBusy.
class TDSChannel {
public:
    TDSChannel() = default;
    virtual ~TDSChannel() = default;
    TDSChannel(const TDSChannel&) = delete;
    TDSChannel& operator=(const TDSChannel&) = delete;

    // A frame whose first byte comes within the io timeout: the answer to a call-back.
    protocol::TFrame ReadFrame() { return *ReadWithin(FTimeout, false); }
    // As ReadFrame, but waits up to the idle timeout for the frame to begin: the next request.
    protocol::TFrame ReadRequest() { return *ReadWithin(FIdleTimeout, false); }
    // The next request if its first byte is here within `wait`; nothing, and the channel still
    // sound, if the peer stays quiet (a WebSocket ping is no request), so that the connection
    // may wait for it without a thread. Once it has begun, the request has the io timeout.
    std::optional<protocol::TFrame> ReadRequestWithin(std::chrono::milliseconds wait)
    {
        return ReadWithin(wait, true);
    }
    // Writes the frame within the io timeout; a large one is held in the budget meanwhile.
    void WriteFrame(const std::string& frame);

    // Idle: how long the next request may take to begin; io: the first byte of any other frame,
    // each whole frame from its first byte to its last, and the writing of each whole frame. Zero
    // waits for ever. A wait that runs out fails with EConnectionLost, so that a silent or dripping
    // peer cannot hold the connection.
    void SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io);
    std::chrono::milliseconds IdleTimeout() const { return FIdleTimeout; }
    // Large frames read count against the budget, if there is one: a large frame that does not fit
    // is refused with EServerBusy before its body is read, and the channel is of no further use.
    // What a call took is held until EndOfCall, with what the call made of it.
    void SetBudget(TDSByteBudget* budget) { FBudget = budget; }
    // Gives back the budget of the call and the buffer of its large frames.
    void EndOfCall() noexcept;
    // Gives back the buffer of frames already used; the frames' bytes are gone.
    void ReleaseFrames() { FDecoder.Compact(); }
    // Gives back every buffer while the connection waits for its next request, so that an idle
    // connection costs next to nothing.
    virtual void ReleaseIdle() noexcept { FDecoder.Release(); }

    // Who is at the other end as the transport knows it: the address, and the user the transport
    // signed in (HTTP Basic on the WebSocket handshake or the tunnel's requests; empty on a server
    // that asks nobody); no user when the connection signs in with a frame of its own (TCP).
    struct TPeer {
        std::string address;
        std::optional<std::string> user;
    };
    void SetPeer(TPeer peer) { FPeer = std::move(peer); }
    const TPeer& Peer() const { return FPeer; }

    // What arrived and was not yet taken as a frame (see TDSFrameDecoder::Pending).
    std::string_view Pending() const { return FDecoder.Pending(); }

    // True once a read or write failed or a bad frame arrived: the channel is of no further use.
    bool Broken() const { return FBroken; }
    void MarkBroken() { FBroken = true; }

    // While the channel is idle (no read or write runs): calls `ready` on `loop` once the next
    // request may have begun, or with an error once CancelWait, Shutdown or the end of the
    // connection stops the wait. A socket waits for its descriptor to be readable; a channel
    // without one (the HTTP tunnel) for the step that brings the next frame.
    using TReady = std::function<void(const boost::system::error_code&)>;
    virtual void WaitForRequest(boost::asio::io_context& loop, TReady ready) = 0;
    // On the loop of the wait: ends it, `ready` getting operation_aborted.
    virtual void CancelWait() noexcept = 0;
    // Moves the socket to another context: to an event loop to wait there for the next request,
    // and off it while a call runs, so that the loop does not wake for every frame of the call.
    virtual void MoveTo(boost::asio::io_context& context) = 0;
    // Wakes a thread blocked in a read or write from any other thread.
    virtual void Shutdown() noexcept = 0;
    // Ends the connection; with `drain`, so that an error frame just written reaches the peer.
    virtual void Close(bool drain = false) noexcept = 0;

protected:
    // The carrier's read: a frame whose first byte comes within `firstByte`, or with `quiet`
    // nothing when none has begun by then.
    virtual std::optional<protocol::TFrame> ReadWithin(std::chrono::milliseconds firstByte, bool quiet) = 0;
    // The carrier's write of one whole frame within the io timeout.
    virtual void Write(const std::string& frame) = 0;

    // The next whole frame in the decoder, if any; a bad one breaks the channel.
    std::optional<protocol::TFrame> NextFrame();
    // Counts the frame being read against the budget once its length is known and large.
    void CountLargeFrame();

    TDSFrameDecoder FDecoder;
    std::chrono::milliseconds FIdleTimeout { 0 };
    std::chrono::milliseconds FTimeout { 0 };
    bool FBroken { false };

private:
    TDSByteBudget* FBudget { nullptr };
    TPeer FPeer;
    std::size_t FHeld { 0 }; // taken from the budget for the call in hand
    bool FCounted { false }; // the frame being read is counted in FHeld
};

// A socket's descriptor moved to another context; the socket is open and idle.
void MoveSocket(boost::asio::ip::tcp::socket& socket, boost::asio::io_context& context);
// Sends the end and reads and drops what the peer still sends, for net::THTTPPolicy::LingerTimeout
// at most, so that an error frame just written is not destroyed by a reset; the caller closes.
void DrainPeer(int descriptor) noexcept;

} // namespace remoting
