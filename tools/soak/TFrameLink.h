#pragma once

#include "platform/remoting/TDSFrameDecoder.h"
#include "tools/soak/TSoakLink.h"

#include <boost/beast/core/tcp_stream.hpp>

namespace soak {

// Whole frames over a TCP connection, each read and write with a deadline.
class TFrameLink : public TSoakLink {
public:
    explicit TFrameLink(boost::beast::tcp_stream& stream)
        : FStream(stream)
    { }

    boost::asio::awaitable<void> Write(const std::string& frame, std::chrono::seconds timeout) override;
    boost::asio::awaitable<TOwnedFrame> Read(std::chrono::seconds timeout) override;

private:
    boost::beast::tcp_stream& FStream;
    remoting::TDSFrameDecoder FDecoder;
};

} // namespace soak
