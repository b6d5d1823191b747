#pragma once

#include "platform/remoting/Protocol.h"

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <string>

namespace soak {

struct TOwnedFrame {
    remoting::protocol::TFrameKind kind;
    std::string body;
};

// Where a client's frames go: a TCP connection, or the steps of a tunnel session. The protocol is
// lockstep, so the calls are written once for both, a frame out and the server's next one in.
class TSoakLink {
public:
    virtual ~TSoakLink() = default;

    // One whole client frame (its length included), within `timeout`.
    virtual boost::asio::awaitable<void> Write(const std::string& frame, std::chrono::seconds timeout) = 0;
    // The server's next frame, within `timeout`.
    virtual boost::asio::awaitable<TOwnedFrame> Read(std::chrono::seconds timeout) = 0;
};

} // namespace soak
