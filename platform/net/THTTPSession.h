#pragma once

#include "platform/net/THTTPCall.h"
#include "platform/net/THTTPMessages.h"
#include "platform/net/THTTPSignInGate.h"
#include "platform/net/THTTPStream.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace net {

class THTTPConnections;
class THTTPRoutes;
struct THTTPSettings;

// One HTTP connection of either server: reads a request, has its route's handler answer it, writes
// the answer, and again while the client keeps the connection. Its rules, once for both servers:
// - everything a request makes the server hold is bounded: the head, its chunk extensions and its
//   trailer together by the header limit (431), the body by the body limit (413), a large body by the
//   server's byte budget (503), the read buffer by the two; each refusal is answered, not dropped;
// - a transfer coding other than plain chunked is refused with 501 before the body is read;
// - "Expect: 100-continue" gets "100 Continue" before the body is read, or the refusal at once;
// - on a server with a sign-in, a request is let in or refused (THTTPSignInGate) once its head is
//   read, before its body and before "100 Continue";
// - every 4xx but 404 ends the connection; so does a server that stops: a connection waiting for a
//   request closes at once, one with a request under way is answered with Connection: close;
// - every read and write has the read timeout; while a handler works there is none;
// - a connection it closes is closed without a reset (see DoClose);
// - every answer gets a line in the access log, every 5xx and every refusal one in the log.
// The session belongs to one event loop, which leaves the socket alone while a call is away: the
// thread that answers a call from elsewhere sends what the socket takes at once itself and, when it
// took it all, starts reading the next request too.
class THTTPSession : public std::enable_shared_from_this<THTTPSession> {
public:
    // With a TLS context, the connection begins with the handshake, on the session's loop, within
    // the read timeout.
    THTTPSession(boost::asio::ip::tcp::socket&& socket, boost::asio::io_context& loop, std::size_t loopIndex,
        THTTPConnections& connections, const THTTPRoutes& routes, const THTTPSettings& settings,
        std::shared_ptr<boost::asio::ssl::context> tls = {});
    ~THTTPSession();
    THTTPSession(const THTTPSession&) = delete;
    THTTPSession& operator=(const THTTPSession&) = delete;

    // From the listener; the session's loop serves it from here on.
    void Run();
    // The same, but the connection is answered 503 with this text at once, and closed.
    void RunRefused(std::string message);
    // On the session's loop, when the server stops.
    void Drain();

    // THTTPCall's side.
    THTTPRequest& Request() { return FParser->get(); }
    const std::string& RemoteAddress() const { return FRemoteAddress; }
    const std::string& User() const { return FUser; }
    unsigned short LocalPort() const { return FLocalPort; }
    bool Pipelined();
    static void Answer(
        std::shared_ptr<THTTPSession> self, THTTPResponse response, std::shared_ptr<void> hold);
    std::optional<THTTPCall::TDetached> Detach();

private:
    enum class TState { Reading, Calling, Writing, Closing, Detached };

    void Register();
    // Runs `next` once the TLS handshake is done, at once on a plain connection.
    void Handshake(std::function<void()> next);
    bool NothingOfARequest();
    void DoRead();
    void AwaitRequest();
    void ReadHeader();
    void OnHeader(boost::beast::error_code ec, std::size_t bytes);
    void Admitted(THTTPSignInGate::TAdmission admission);
    void OnAdmitted();
    void ReadBody();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void OnChunkHeader(std::uint64_t size, std::string_view extensions, boost::beast::error_code& ec);
    void Refuse(boost::beast::error_code ec);
    void AnswerError(unsigned status, std::string_view message);
    void Dispatch();
    void Prepare(THTTPResponse response);
    void SendNow();
    void Write();
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void Finish();
    void Release();
    void DoClose();
    void DoDrop();

    THTTPStream FStream;
    boost::asio::io_context& FLoop;
    const std::size_t FLoopIndex;
    THTTPConnections& FConnections;
    const THTTPRoutes& FRoutes;
    const THTTPSettings& FSettings;
    boost::beast::flat_buffer FBuffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> FParser;
    // The parser keeps a reference to its call-back: it lives as long as the session.
    std::function<void(std::uint64_t, std::string_view, boost::beast::error_code&)> FOnChunkHeader;
    THTTPResponse FResponse;
    std::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>> FSerializer;
    std::shared_ptr<void> FHold; // the handler's, until the answer is written
    std::optional<std::list<THTTPSession*>::iterator> FListed;
    std::mutex FHandOver; // between Drain and the thread that answers a call from elsewhere
    TState FState { TState::Reading };
    bool FWaiting { false }; // a read of the next request's head is pending
    std::atomic<bool> FDraining { false }; // the server stops: this connection ends after its request
    bool FKeepAlive { false }; // what the request asked
    unsigned FVersion { 11 };
    std::uint64_t FHeadBytes { 0 }; // of the request in hand: its head, then its chunk extensions too
    std::uint64_t FHeadFields { 0 }; // what the head's fields take, to tell the trailer's from them
    std::uint64_t FHeld { 0 }; // taken from the byte budget for the request in hand
    std::string FMethod, FTarget; // of the request in hand, for the logs; no method: none was read
    std::string FRemoteAddress;
    std::string FUser; // who signed in for the request in hand; empty on a server that asks nobody
    unsigned short FLocalPort { 0 };
    boost::asio::steady_timer FIdle; // the read timeout of a TLS connection's wait for a request
    boost::asio::steady_timer FLinger;
    char FSink[4096];
};

} // namespace net
