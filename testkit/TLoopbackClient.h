#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace testkit {

// How a suite's connections reach a server: in the clear, or inside TLS that the client checks
// against the test's CA. The hostile-input suites run once over each.
enum class TTransport { Plain, TLS };

inline const char* Name(TTransport transport)
{
    return transport == TTransport::TLS ? "TLS" : "Plain";
}

using TRequest = boost::beast::http::request<boost::beast::http::string_body>;
using TResponse = boost::beast::http::response<boost::beast::http::string_body>;

// A bare connection to a loopback port, for sending what no well-behaved client would and reading
// exactly what comes back. Every read gives up after the timeout (five seconds unless told), so a
// server that fails to answer fails the test instead of hanging it. After StartTLS the same bytes
// travel inside TLS, so that what is hostile in the clear is just as hostile inside it.
class TLoopbackClient {
public:
    // From `source` when given (another loopback address, 127.0.0.2: a client from elsewhere).
    explicit TLoopbackClient(std::uint16_t port, const std::string& address = "127.0.0.1",
        std::chrono::milliseconds timeout = std::chrono::seconds(5), const std::string& source = {});
    ~TLoopbackClient();

    // Sends the bytes on a connection of its own and answers all that comes back until the server
    // closes it or a read times out; `closed` says whether the server closed (or reset) it. Over TLS
    // when a CA file is given.
    static std::string Exchange(
        std::uint16_t port, const std::string& bytes, bool* closed = nullptr, const std::string& caFile = {});

    // Runs the TLS handshake on the connection, the server's certificate checked against the CA file
    // and for "localhost"; everything sent and read afterwards goes inside TLS. Throws with the
    // library's reason if the handshake fails or does not finish within the timeout.
    void StartTLS(const std::string& caFile);

    void Send(const std::string& bytes);
    // The request as Beast writes it, with no field added.
    void Send(const TRequest& request);
    // Ends the sending side, so that the server reads the end of the stream; reading goes on.
    void ShutdownSend();

    // Everything the server sends until it closes the connection (or a read times out).
    std::string ReadToEnd(bool* closed = nullptr);
    // What one read brings; empty at the end or after the timeout.
    std::string ReadSome();
    // Exactly count bytes, or fewer if the connection ends first.
    std::string Read(std::size_t count);
    // Reads until what has come holds the text, the connection ends or a read times out; all that has
    // come, left unread for the next read.
    std::string ReadUntil(const std::string& text);
    // One whole HTTP response; throws if the connection ends or a read times out before it is complete.
    TResponse ReadResponse();
    // The head alone of the answer to a HEAD request, whatever length it names.
    TResponse ReadHead();
    // Without waiting: true once the server has closed (or reset) the connection; what it sent
    // before is appended to `received`.
    bool ClosedByPeer(std::string* received = nullptr);

    int Handle() { return FSocket.native_handle(); }
    void Close() { FSocket.close(); }

private:
    class TTLS;

    // Appends what one read brings to FPending; false at the end (closed set) or after the timeout
    // (with MSG_DONTWAIT in flags: at once when nothing has come).
    bool Receive(bool* closed = nullptr, int flags = 0);
    void SendRaw(const std::string& bytes);
    // One recv() of the socket's own bytes; its result, closed set at the end.
    long ReceiveRaw(char* buffer, std::size_t size, int flags, bool* closed);
    std::string Take(std::size_t count);
    TResponse ReadMessage(bool headOnly);

    boost::asio::io_context FIO;
    boost::asio::ip::tcp::socket FSocket { FIO };
    std::chrono::milliseconds FTimeout;
    std::string FPending; // received, not yet read
    std::unique_ptr<TTLS> FTLS; // set once StartTLS has run
};

} // namespace testkit
