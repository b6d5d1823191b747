#pragma once

#include "platform/remoting/Protocol.h"

#include <chrono>
#include <string>

namespace remoting {

class TDSByteBudget;

// A blocking carrier of the protocol's frames, as the server side of a connection sees it: the
// session and dispatch logic (TDSTCPConnection) and the call-backs (TDSServerCallback) run over it
// whatever carries the frames, a TCP byte stream or WebSocket messages. Read and write failures
// raise EConnectionLost; a bad frame EProtocolError; a large frame without room in the budget
// EServerBusy.
class TDSChannel {
public:
    virtual ~TDSChannel() = default;

    virtual protocol::TFrame ReadFrame() = 0;
    // As ReadFrame, but waits up to the idle timeout for the frame to begin: the next request.
    virtual protocol::TFrame ReadRequest() = 0;
    virtual void WriteFrame(const std::string& frame) = 0;

    // Idle: how long the next request may take to begin; io: the first byte of any other frame,
    // each whole frame from its first byte to its last, and the writing of each whole frame. Zero
    // waits for ever.
    virtual void SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io) = 0;
    // Large frames count against the budget while their call runs; see TDSByteBudget.
    virtual void SetBudget(TDSByteBudget* budget) = 0;
    // Gives back the budget of the call and the buffer of its large frames.
    virtual void EndOfCall() noexcept = 0;
    // Gives back the buffer of frames already used; the frames' bytes are gone.
    virtual void ReleaseFrames() = 0;

    // True once a read or write failed or a bad frame arrived: the channel is of no further use.
    virtual bool Broken() const = 0;
    virtual void MarkBroken() = 0;
    // Wakes a thread blocked in a read or write from any other thread.
    virtual void Shutdown() noexcept = 0;
    // Ends the connection; with `drain`, so that an error frame just written reaches the peer.
    virtual void Close(bool drain = false) noexcept = 0;
};

} // namespace remoting
