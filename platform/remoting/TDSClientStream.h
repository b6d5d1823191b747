#pragma once

#include "platform/remoting/TDSDeadlineStream.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <chrono>
#include <memory>
#include <string>

namespace remoting {

// A client's plain or TLS byte stream with deadlines, for a synchronous HTTP exchange (the tunnel).
class TDSClientStream {
public:
    TDSClientStream(boost::asio::ip::tcp::socket socket, const std::string& host,
        std::shared_ptr<boost::asio::ssl::context> context, std::chrono::milliseconds timeout);

    void Begin(std::chrono::milliseconds firstByte, std::chrono::milliseconds io)
    {
        FTLS.next_layer().Begin(firstByte, io);
    }
    template<class Buffers> std::size_t read_some(const Buffers& buffers, boost::system::error_code& ec)
    {
        return FSecure ? FTLS.read_some(buffers, ec) : FTLS.next_layer().read_some(buffers, ec);
    }
    template<class Buffers> std::size_t write_some(const Buffers& buffers, boost::system::error_code& ec)
    {
        return FSecure ? FTLS.write_some(buffers, ec) : FTLS.next_layer().write_some(buffers, ec);
    }
    template<class Buffers> std::size_t read_some(const Buffers& buffers)
    {
        return ThrowOnError([&](auto& ec) { return read_some(buffers, ec); });
    }
    template<class Buffers> std::size_t write_some(const Buffers& buffers)
    {
        return ThrowOnError([&](auto& ec) { return write_some(buffers, ec); });
    }

private:
    bool FSecure;
    std::shared_ptr<boost::asio::ssl::context> FContext;
    // A plain stream uses only the layer below; the TLS layer above it is then never touched.
    boost::asio::ssl::stream<TDSDeadlineStream> FTLS;
};

} // namespace remoting
