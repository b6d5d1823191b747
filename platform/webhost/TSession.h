#pragma once

#include "platform/net/TAccessLog.h"
#include "platform/webhost/TRequestRunner.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/serializer.hpp>
#include <memory>
#include <mutex>
#include <optional>

namespace webhost {

class TMemoryTrim;
class TSessionSet;

// One client connection: reads a request, hands it to the extension, writes the response it gives,
// and goes on while the client keeps the connection alive. The connection belongs to one event loop,
// which runs one thread, and the loop leaves the socket alone while the request is in the extension.
// So the thread that completes the request sends the response itself, and when the socket took it
// whole, starts reading the next request too: a small request costs the loop one wake-up, for its
// bytes, and no hand-over back. A response that does not fit is written by the loop.
class TSession : public std::enable_shared_from_this<TSession> {
public:
    // A client that sends nothing for this long, or takes longer to send a request, is dropped.
    static constexpr std::chrono::seconds ReadTimeout { 30 };
    // Request bodies beyond this size are refused.
    static constexpr std::uint64_t BodyLimit = 8 * 1024 * 1024;
    // A connection the host closes still reads what the client sends meanwhile, for at most this
    // long: closing a socket with unread bytes would reset the connection, and the client might lose
    // the response it has not read yet.
    static constexpr std::chrono::seconds LingerTimeout { 2 };

    // What the sessions of one host share.
    struct TContext {
        TRequestRunner& Runner;
        TSessionSet& Sessions;
        TMemoryTrim& Memory;
        net::TAccessLog* AccessLog = nullptr; // owned by the host, which outlives its sessions
    };

    TSession(boost::asio::ip::tcp::socket&& socket, const TContext& context);
    ~TSession();

    boost::asio::any_io_executor Executor() { return FStream.get_executor(); }

    // Registers the session with the host and starts reading, on the session's loop.
    void Run();
    // On the session's loop: a connection that waits for a request closes now; one with a request
    // under way closes after answering it.
    void Stop();

private:
    enum class TState { Reading, Calling, Writing, Closing };

    void DoRead();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void DoRefuse(boost::beast::http::status status, const std::string& reason);
    void DoCall();
    void HandOver();
    void DoFail();
    void OnResponse(TControlBlock::TResponse response, TRequestRunner::TTicket ticket);
    void SendNow();
    void OnSent();
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void Finish();
    void Release();
    void DoClose();
    void DoLinger();
    bool KeepsConnection() const;

    boost::beast::tcp_stream FStream;
    boost::beast::flat_buffer FBuffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> FParser;
    TControlBlock::TResponse FResponse;
    std::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>> FSerializer;
    TRequestRunner::TTicket FTicket;
    TContext FContext;
    TControlBlock::TConnection FConnection;
    struct {
        std::string method, target;
        unsigned version { 11 };
    } FRequestLine; // of the request being answered, for the access log
    std::mutex FHandOver; // between Stop() and the thread that completes a request
    TState FState = TState::Reading;
    bool FLarge = false; // a large request or response went through since the last trim
};

} // namespace webhost
