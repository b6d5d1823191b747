#pragma once

#include "platform/remoting/TDSChannel.h"
#include "platform/remoting/TDSDeadlineStream.h"

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace net {
class TTLSFailureLog;
}

namespace remoting {

// Frames inside TLS over a connected TCP socket, with the same deadlines as TDSFrameChannel. The
// handshake is made by a TLS stream over a TDSDeadlineStream: a server's connection makes it on the
// event loop where it first waits for a request (within the io timeout, so that a client that
// speaks plaintext or never finishes holds nothing for long); a client makes its own, blocking, and
// learns why a certificate was refused. Then the TLS state alone goes on, reading and writing the
// descriptor through a TDSDeadlineStream of its own: an idle connection holds no buffers of the
// handshake's stream, and a silent or dripping peer runs into the same timeouts as in plaintext.
class TDSTLSChannel : public TDSChannel {
public:
    TDSTLSChannel(boost::asio::ip::tcp::socket socket, std::shared_ptr<boost::asio::ssl::context> context,
        std::size_t readChunk = 32 * 1024);
    // A connection that ends without Close (the idle timeout) sends its close alert too.
    ~TDSTLSChannel() override;

    // The client's handshake with the server `host`, whose certificate must be for that name; fails
    // with ETLSError saying why the certificate was refused, or EConnectionLost.
    void ClientHandshake(const std::string& host);
    // A server's connection logs a handshake that fails here.
    void LogFailuresTo(net::TTLSFailureLog& failures) { FFailures = &failures; }

    void WaitForRequest(boost::asio::io_context& loop, TReady ready) override;
    void CancelWait() noexcept override;
    void MoveTo(boost::asio::io_context& context) override;
    void ReleaseIdle() noexcept override;
    void Shutdown() noexcept override;
    void Close(bool drain = false) noexcept override;

protected:
    std::optional<protocol::TFrame> ReadWithin(std::chrono::milliseconds firstByte, bool quiet) override;
    void Write(const std::string& frame) override;

private:
    void Handshake(boost::asio::io_context& loop, TReady ready);
    // The handshake is done: its state goes on over the descriptor, and the handshake's stream goes.
    void Adopt();
    // The stream that has the socket now: the handshake's, then the channel's own.
    TDSDeadlineStream& Layer();
    [[noreturn]] void Fail(const boost::system::error_code& ec);
    // A server's handshake that failed, in the log (rate-limited).
    void LogFailure(const boost::system::error_code& ec);

    std::shared_ptr<boost::asio::ssl::context> FContext; // held as long as the connection uses it
    std::unique_ptr<boost::asio::ssl::stream<TDSDeadlineStream>> FHandshake;
    std::optional<TDSDeadlineStream> FStream;
    std::mutex FSwap; // keeps Shutdown, from another thread, off the streams while Adopt swaps them
    std::size_t FReadChunk;
    std::size_t FChunk; // starts small, so that a connection's buffer is one page
    std::optional<boost::asio::steady_timer> FHandshakeTimer;
    net::TTLSFailureLog* FFailures { nullptr };
    std::atomic<bool> FWriting { false }; // read by Shutdown, from another thread
};

// A client's blocking handshake with the server `host` over a connected stream, within `timeout`
// (zero: for ever); the certificate must be for that host. Fails with ETLSError saying why the
// certificate was refused (unknown issuer, name mismatch, expired), or with EConnectionLost.
void HandshakeAsClient(boost::asio::ssl::stream<TDSDeadlineStream>& tls, const std::string& host,
    std::chrono::milliseconds timeout);

} // namespace remoting
