#pragma once

#include "platform/remoting/TDSChannel.h"
#include "platform/remoting/TDSDeadlineStream.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <optional>
#include <string>

namespace remoting {

// Frames inside TLS over a connected TCP socket, with the same deadlines as TDSFrameChannel: the
// TLS layer reads and writes through a TDSDeadlineStream, so a silent or dripping peer runs into
// the same timeouts. A server's connection does its handshake on the event loop where it first
// waits for a request (within the io timeout, so that a client that speaks plaintext or never
// finishes holds nothing for long); a client does its own, blocking, and learns why a certificate
// was refused.
class TDSTLSChannel : public TDSChannel {
public:
    TDSTLSChannel(boost::asio::ip::tcp::socket socket, std::shared_ptr<boost::asio::ssl::context> context,
        std::size_t readChunk = 32 * 1024);

    // The client's handshake with the server `host`, whose certificate must be for that name; fails
    // with ETLSError saying why the certificate was refused, or EConnectionLost.
    void ClientHandshake(const std::string& host);

    void WaitForRequest(boost::asio::io_context& loop, TReady ready) override;
    void CancelWait() noexcept override;
    void MoveTo(boost::asio::io_context& context) override;
    void Shutdown() noexcept override;
    void Close(bool drain = false) noexcept override;

protected:
    std::optional<protocol::TFrame> ReadWithin(std::chrono::milliseconds firstByte, bool quiet) override;
    void Write(const std::string& frame) override;

private:
    void Handshake(boost::asio::io_context& loop, TReady ready);
    // Decrypted or received bytes the TLS layer holds that no read has taken yet.
    bool HoldsInput();
    bool Readable(std::chrono::milliseconds wait);
    [[noreturn]] void Lost(const boost::system::error_code& ec);

    std::shared_ptr<boost::asio::ssl::context> FContext; // held as long as the connection uses it
    boost::asio::ssl::stream<TDSDeadlineStream> FTLS;
    std::size_t FChunk;
    bool FHandshaken { false };
    std::optional<boost::asio::steady_timer> FHandshakeTimer;
};

// A client's blocking handshake with the server `host` over a connected stream, within `timeout`
// (zero: for ever); the certificate must be for that host. Fails with ETLSError saying why the
// certificate was refused (unknown issuer, name mismatch, expired), or with EConnectionLost.
void HandshakeAsClient(boost::asio::ssl::stream<TDSDeadlineStream>& tls, const std::string& host,
    std::chrono::milliseconds timeout);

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
        boost::system::error_code ec;
        auto n = read_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }
    template<class Buffers> std::size_t write_some(const Buffers& buffers)
    {
        boost::system::error_code ec;
        auto n = write_some(buffers, ec);
        if (ec)
            throw boost::system::system_error(ec);
        return n;
    }

private:
    bool FSecure;
    std::shared_ptr<boost::asio::ssl::context> FContext;
    // A plain stream uses only the layer below; the TLS layer above it is then never touched.
    boost::asio::ssl::stream<TDSDeadlineStream> FTLS;
};

} // namespace remoting
