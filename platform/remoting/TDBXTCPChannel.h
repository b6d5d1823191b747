#pragma once

#include "platform/remoting/TDBXChannel.h"
#include "platform/remoting/TDSFrameChannel.h"

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace remoting {

// A client connection's frames over one TCP connection, the transport's own byte stream.
class TDBXTCPChannel : public TDBXChannel {
public:
    // Fails with TDBXError when no connection can be made. bufferKBSize is the size of each socket
    // read; readTimeout (zero: for ever) how long the server may keep the connection waiting for
    // a frame, or for room to write one.
    TDBXTCPChannel(
        const std::string& host, std::uint16_t port, int bufferKBSize, std::chrono::milliseconds readTimeout);

    protocol::TFrame Exchange(const std::string& frame) override;

private:
    boost::asio::io_context FIO;
    std::optional<TDSFrameChannel> FChannel;
    std::string FPeer; // host:port, for messages
};

} // namespace remoting
