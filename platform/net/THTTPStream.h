#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <memory>

struct ssl_st;

namespace net {

// An HTTP connection's byte stream, plain or TLS as the server is set: the session reads and writes
// through it alike, and sets timeouts, cancels and closes on its TCP layer, which both share.
class THTTPStream {
public:
    using executor_type = boost::beast::tcp_stream::executor_type;

    // No context: plain.
    THTTPStream(boost::asio::ip::tcp::socket&& socket, std::shared_ptr<boost::asio::ssl::context> context);

    bool Secure() const { return FContext != nullptr; }
    boost::beast::tcp_stream& Layer() { return FPlain; }
    executor_type get_executor() { return FPlain.get_executor(); }
    // Decrypted bytes the TLS layer holds that no read has taken yet.
    bool HoldsInput() const;
    // The TLS state, taken out of the stream to go on over the bare descriptor (a WebSocket
    // upgrade): nothing may be held in the layer then. The stream is of no further use.
    std::shared_ptr<ssl_st> ReleaseTLS();

    // The server's end of TLS, once the handshake is done: its close alert, if the socket takes it
    // now; never waits.
    void SendCloseAlert() noexcept;

    // The server's side of the handshake; at once for a plain stream.
    template<class Handler> void AsyncHandshake(Handler&& handler)
    {
        FTLS->async_handshake(boost::asio::ssl::stream_base::server, std::forward<Handler>(handler));
    }

    template<class Buffers, class Handler> void async_read_some(const Buffers& buffers, Handler&& handler)
    {
        if (FTLS)
            FTLS->async_read_some(buffers, std::forward<Handler>(handler));
        else
            FPlain.async_read_some(buffers, std::forward<Handler>(handler));
    }
    template<class Buffers, class Handler> void async_write_some(const Buffers& buffers, Handler&& handler)
    {
        if (FTLS)
            FTLS->async_write_some(buffers, std::forward<Handler>(handler));
        else
            FPlain.async_write_some(buffers, std::forward<Handler>(handler));
    }

private:
    boost::beast::tcp_stream FPlain;
    std::shared_ptr<boost::asio::ssl::context> FContext; // held as long as the connection uses it
    std::unique_ptr<boost::asio::ssl::stream<boost::beast::tcp_stream&>> FTLS;
    std::shared_ptr<ssl_st> FClosing; // the TLS state, out of its layer to send the close alert
};

} // namespace net
