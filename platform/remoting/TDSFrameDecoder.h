#pragma once

#include "platform/remoting/Protocol.h"

#include <optional>
#include <span>
#include <string>

namespace remoting {

// Cuts a byte stream into frames. The reader writes into the span from Space() and says how much
// arrived with Commit(); Next() then yields whole frames. A frame's body stays valid until the next
// call of Space() or Compact(). A bad length or kind fails with EProtocolError before any body is
// buffered, so an announced 4 GiB frame costs nothing; a frame whose length is known is buffered in
// exactly its size, not in a buffer grown by doubling.
class TDSFrameDecoder {
public:
    std::span<char> Space(std::size_t atLeast = 64 * 1024);
    void Commit(std::size_t count) { FEnd += count; }
    void Feed(std::string_view bytes);
    // As Feed, but takes the string itself as the buffer when no bytes wait: a large frame that
    // came whole (an HTTP body) is not copied.
    void Adopt(std::string bytes);

    std::optional<protocol::TFrame> Next();
    bool Empty() const { return FStart == FEnd; }
    // The bytes received and not yet taken as a frame; after a bad frame, the bytes it began with.
    std::string_view Pending() const { return std::string_view(FBuffer).substr(FStart, FEnd - FStart); }
    // The length field of the frame being buffered, once its four bytes are in; else 0.
    std::size_t PendingLength() const;
    // Gives a large buffer back once its frames are used, keeping any bytes not yet taken.
    void Compact();
    // Gives the whole buffer back when no bytes wait in it: the connection is idle.
    void Release() noexcept;

    // Bytes that hold exactly one frame (a message of a transport that carries a frame whole), as
    // that frame, whose body points into them; anything else fails with EProtocolError.
    static protocol::TFrame Whole(std::string_view bytes);

private:
    // The frame at the start of the bytes once all of it is there; a bad length or kind fails as
    // soon as its bytes are.
    static std::optional<protocol::TFrame> FrameAt(std::string_view bytes);

    std::string FBuffer;
    std::size_t FStart { 0 };
    std::size_t FEnd { 0 };
};

} // namespace remoting
