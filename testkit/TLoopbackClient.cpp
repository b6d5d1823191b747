/*
 * Talks to a server over a blocking TCP socket, unencrypted or through TLS, and hands back raw
 * bytes or parsed HTTP responses. Receive appends what arrives, decrypted if need be, to FPending,
 * and the reading methods take from there, so bytes beyond one call's need wait for the next.
 * StartTLS sets FTLS, after which Send and Receive pass through the library's memory buffers. A
 * read that brings nothing means either a timeout or the end of the connection, and the closed
 * flag tells which.
 */
#include "testkit/TLoopbackClient.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>
#include <cerrno>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>

namespace testkit {

namespace http = boost::beast::http;

// The library's side of a TLS connection on memory buffers: the client moves the records between
// them and the socket itself, so that its reads keep their timeout and a write to a closed
// connection fails instead of raising SIGPIPE.
class TLoopbackClient::TTLS {
public:
    explicit TTLS(const std::string& caFile)
        : FContext(SSL_CTX_new(TLS_client_method()))
    {
        if (!FContext || SSL_CTX_load_verify_locations(FContext.get(), caFile.c_str(), nullptr) != 1)
            throw std::runtime_error("cannot read the CA file " + caFile);
        // Without this a client completes the handshake even when the certificate fails its check.
        SSL_CTX_set_verify(FContext.get(), SSL_VERIFY_PEER, nullptr);
        FSSL.reset(SSL_new(FContext.get()));
        SSL_set1_host(FSSL.get(), "localhost");
        SSL_set_tlsext_host_name(FSSL.get(), "localhost");
        FIn = BIO_new(BIO_s_mem());
        FOut = BIO_new(BIO_s_mem());
        // Hands both buffers to the SSL object, which frees them. An empty one reports "retry"
        // rather than the end, which reaches the callers as SSL_ERROR_WANT_READ.
        SSL_set_bio(FSSL.get(), FIn, FOut);
        SSL_set_connect_state(FSSL.get());
    }

    SSL* Get() { return FSSL.get(); }
    void Feed(const char* data, long size) { BIO_write(FIn, data, static_cast<int>(size)); }
    // The records the library has made for the server, taken.
    std::string Outgoing()
    {
        // Drains the buffer, so records go out once and in order; empty when the library has
        // nothing to say.
        std::string records;
        char buffer[16384];
        for (int n; (n = BIO_read(FOut, buffer, sizeof buffer)) > 0;)
            records.append(buffer, static_cast<std::size_t>(n));
        return records;
    }
    // Why the last call failed: the certificate's check when that failed, else the library's reason.
    std::string Reason()
    {
        const auto verified = SSL_get_verify_result(FSSL.get());
        if (verified != X509_V_OK)
            return X509_verify_cert_error_string(verified);
        char text[256] = "no reason given";
        // Takes the oldest error in the thread's queue, which is why callers clear the queue
        // before each TLS call.
        if (const auto code = ERR_get_error())
            ERR_error_string_n(code, text, sizeof text);
        return text;
    }

private:
    struct TFree {
        void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
        void operator()(SSL* ssl) const { SSL_free(ssl); }
    };
    std::unique_ptr<SSL_CTX, TFree> FContext;
    std::unique_ptr<SSL, TFree> FSSL;
    BIO* FIn = nullptr; // both owned by FSSL
    BIO* FOut = nullptr;
};

TLoopbackClient::TLoopbackClient(std::uint16_t port, const std::string& address,
    std::chrono::milliseconds timeout, const std::string& source)
    : FTimeout(timeout)
{
    if (!source.empty()) {
        // Binding needs an open socket of the source's own family; port 0 lets the system choose
        // one.
        const auto from = boost::asio::ip::make_address(source);
        FSocket.open(from.is_v6() ? boost::asio::ip::tcp::v6() : boost::asio::ip::tcp::v4());
        FSocket.bind({ from, 0 });
    }
    FSocket.connect({ boost::asio::ip::make_address(address), port });
    // Read by recv() itself: Asio's blocking reads would wait on past the timeout.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    // 1500 ms becomes 1 s and 500000 us. A zero timeout would mean waiting without end. Set after
    // connect, which opens the socket when no source was given.
    const timeval value { static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000) };
    ::setsockopt(FSocket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

// Defined here because destroying a TTLS needs its full definition.
TLoopbackClient::~TLoopbackClient() = default;

// Returns when the server closes or falls silent for the timeout, so a connection kept alive costs
// that whole wait.
std::string TLoopbackClient::Exchange(
    std::uint16_t port, const std::string& bytes, bool* closed, const std::string& caFile)
{
    TLoopbackClient client(port);
    if (!caFile.empty())
        client.StartTLS(caFile);
    client.Send(bytes);
    return client.ReadToEnd(closed);
}

// Alternates between letting the library advance and feeding it what the server sent. FTLS is set
// only on success, so a failed handshake leaves the client sending unencrypted.
void TLoopbackClient::StartTLS(const std::string& caFile)
{
    auto tls = std::make_unique<TTLS>(caFile);
    for (;;) {
        ERR_clear_error();
        const int result = SSL_do_handshake(tls->Get());
        const int error = SSL_get_error(tls->Get(), result);
        // Sent before the result is judged: the successful last step still has the client's final
        // message to deliver, and a failed one may have an alert. SSL_get_error comes first, as it
        // must directly follow the call it explains.
        SendRaw(tls->Outgoing());
        if (result == 1)
            break;
        if (error != SSL_ERROR_WANT_READ)
            throw std::runtime_error("the TLS handshake failed: " + tls->Reason());
        char buffer[16384];
        bool closed = false;
        const auto n = ReceiveRaw(buffer, sizeof buffer, 0, &closed);
        if (n <= 0)
            throw std::runtime_error(closed ? "the server ended the connection inside the TLS handshake"
                                            : "no TLS handshake within the timeout");
        tls->Feed(buffer, n);
    }
    FTLS = std::move(tls);
}

void TLoopbackClient::SendRaw(const std::string& bytes)
{
    boost::asio::write(FSocket, boost::asio::buffer(bytes));
}

void TLoopbackClient::Send(const std::string& bytes)
{
    if (!FTLS)
        return SendRaw(bytes);
    // The queue must be empty for Reason to report this call's error. Empty input skips SSL_write,
    // which has no defined result for zero bytes.
    ERR_clear_error();
    // Memory buffers take any amount: the whole of it is written at once or not at all.
    if (!bytes.empty() && SSL_write(FTLS->Get(), bytes.data(), static_cast<int>(bytes.size())) <= 0)
        throw std::runtime_error("a TLS write failed: " + FTLS->Reason());
    SendRaw(FTLS->Outgoing());
}

void TLoopbackClient::Send(const TRequest& request)
{
    std::ostringstream bytes;
    bytes << request;
    Send(bytes.str());
}

// Closes only the sending side, so the answer can still be read.
void TLoopbackClient::ShutdownSend()
{
    if (FTLS) {
        SSL_shutdown(FTLS->Get()); // the close alert first, as a TLS client ends its sending
        SendRaw(FTLS->Outgoing());
    }
    FSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_send);
}

long TLoopbackClient::ReceiveRaw(char* buffer, std::size_t size, int flags, bool* closed)
{
    const auto n = ::recv(FSocket.native_handle(), buffer, size, flags);
    // EAGAIN is what recv gives when the timeout runs out, or at once under MSG_DONTWAIT with
    // nothing there; these leave the connection open. The flag is untouched when bytes arrive.
    if (n <= 0 && closed)
        *closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    return n;
}

// Adds one portion to FPending and returns true, or returns false with closed set either way. Over
// TLS it may take several socket reads, as a record can arrive in pieces, and each gets the full
// timeout.
bool TLoopbackClient::Receive(bool* closed, int flags)
{
    char buffer[65536];
    if (!FTLS) {
        const auto n = ReceiveRaw(buffer, sizeof buffer, flags, closed);
        if (n > 0)
            FPending.append(buffer, static_cast<std::size_t>(n));
        return n > 0;
    }
    for (;;) {
        ERR_clear_error();
        // Asked before the socket: an earlier feed may have brought several records, and waiting
        // for more bytes would then stall on data already here.
        const int n = SSL_read(FTLS->Get(), buffer, sizeof buffer);
        const int error = SSL_get_error(FTLS->Get(), n);
        boost::system::error_code ignored; // what reading made the library say, a key update's answer
        boost::asio::write(FSocket, boost::asio::buffer(FTLS->Outgoing()), ignored);
        if (n > 0) {
            FPending.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        if (error != SSL_ERROR_WANT_READ) {
            if (closed)
                *closed = true; // the close alert, or a record that is not TLS: the connection is over
            return false;
        }
        const auto raw = ReceiveRaw(buffer, sizeof buffer, flags, closed);
        if (raw <= 0)
            return false;
        FTLS->Feed(buffer, raw);
    }
}

// A count beyond what is pending takes all there is.
std::string TLoopbackClient::Take(std::size_t count)
{
    std::string taken = FPending.substr(0, count);
    FPending.erase(0, count);
    return taken;
}

std::string TLoopbackClient::ReadToEnd(bool* closed)
{
    while (Receive(closed)) { }
    return Take(FPending.size());
}

std::string TLoopbackClient::ReadSome()
{
    if (FPending.empty())
        Receive();
    return Take(FPending.size());
}

// With 10 bytes pending, Read(4) returns 4 and leaves 6. It returns fewer than asked if the
// connection ends or a wait times out.
std::string TLoopbackClient::Read(std::size_t count)
{
    while (FPending.size() < count && Receive()) { }
    return Take(count);
}

// Returns a copy of all that is pending, found or not, and takes nothing, so the next read
// delivers the same bytes again.
std::string TLoopbackClient::ReadUntil(const std::string& text)
{
    while (FPending.find(text) == std::string::npos && Receive()) { }
    return FPending;
}

TResponse TLoopbackClient::ReadResponse()
{
    return ReadMessage(false);
}

TResponse TLoopbackClient::ReadHead()
{
    return ReadMessage(true);
}

TResponse TLoopbackClient::ReadMessage(bool headOnly)
{
    http::response_parser<http::string_body> parser;
    // Lifts the parser's default cap on body size. eager lets one put run from the header on into
    // the body, and skip ends the message at the header, leaving any body bytes in FPending.
    parser.body_limit(boost::none);
    parser.eager(true);
    parser.skip(headOnly);
    for (;;) {
        if (!FPending.empty()) {
            boost::beast::error_code ec;
            const std::size_t used = parser.put(boost::asio::buffer(FPending), ec);
            // Drops just the bytes parsed, so the start of a following response on the same
            // connection stays for the next call.
            FPending.erase(0, used);
            if (parser.is_done())
                return parser.release();
            if (ec && ec != http::error::need_more)
                throw std::runtime_error("a malformed HTTP response: " + ec.message());
            // The parser may stop partway through its input, so the rest is offered again; with
            // nothing used it needs more bytes joined to these.
            if (used > 0)
                continue;
        }
        bool closed = false;
        if (Receive(&closed))
            continue;
        if (!closed)
            throw std::runtime_error(
                "no whole HTTP response within " + std::to_string(FTimeout.count()) + " ms");
        if (!parser.got_some())
            throw std::runtime_error("the connection ended before an HTTP response");
        boost::beast::error_code ec;
        // Accepts a response with no stated length; one that announced 100 bytes and brought 40
        // fails here.
        parser.put_eof(ec); // a body that runs to the end of the connection
        if (ec || !parser.is_done())
            throw std::runtime_error("the connection ended inside an HTTP response");
        return parser.release();
    }
}

// Looks without waiting: it reads what has already arrived until the end shows or nothing is left.
// False means no end seen yet.
bool TLoopbackClient::ClosedByPeer(std::string* received)
{
    if (received)
        received->append(Take(FPending.size()));
    // Bytes pending before the call survive it when received is null; otherwise they have just
    // been moved out and this is 0.
    const auto kept = FPending.size();
    bool closed = false;
    while (Receive(&closed, MSG_DONTWAIT)) { }
    if (received)
        received->append(Take(FPending.size()));
    else
        FPending.resize(kept); // what came is dropped unread, as the caller asked only about the end
    return closed;
}

} // namespace testkit
