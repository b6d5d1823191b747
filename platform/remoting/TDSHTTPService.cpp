#include "platform/remoting/TDSHTTPService.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSServer.h"
#include "platform/rtl/TLog.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/serialize.hpp>
#include <optional>

namespace remoting {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

http::response<http::string_body> MakeResponse(unsigned version, bool keepAlive, TDSHTTPResponse answer)
{
    http::response<http::string_body> res { static_cast<http::status>(answer.status), version };
    res.set(http::field::server, "Marrowind");
    res.set(http::field::content_type, answer.contentType);
    res.keep_alive(keepAlive);
    res.body() = std::move(answer.body);
    res.prepare_payload();
    return res;
}

TDSHTTPResponse JSONError(unsigned status, const std::string& message)
{
    boost::json::object body;
    body["error"] = message;
    return { status, "application/json", boost::json::serialize(body) };
}

// A client that sent a request the service refuses (a bad path, verb, escape or size) is not trusted
// with the connection any longer; only an unknown path or method keeps it.
bool EndsConnection(unsigned status)
{
    return status >= 400 && status < 500 && status != 404;
}

// Runs a loop until it is stopped. A handler that throws is the last thing that may fail: it is
// logged and the loop goes on serving its other connections.
void RunLoop(net::io_context& loop)
{
    for (;;) {
        try {
            loop.run();
            return;
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: event loop: ") + e.what());
        } catch (...) {
            rtl::TLog::Write("http: event loop: unknown error");
        }
    }
}

} // namespace

// One HTTP connection: read a request, answer it, and again while the client keeps the connection.
class THTTPSession : public std::enable_shared_from_this<THTTPSession> {
public:
    THTTPSession(tcp::socket&& socket, const TRESTDispatcher& dispatcher, std::chrono::milliseconds timeout)
        : FStream(std::move(socket))
        , FDispatcher(dispatcher)
        , FTimeout(timeout)
    { }

    // Accepted on the listener's thread; the session's own loop runs it from here on.
    void Run()
    {
        net::post(
            FStream.get_executor(), beast::bind_front_handler(&THTTPSession::DoRead, shared_from_this()));
    }

private:
    void DoRead()
    {
        FParser.emplace();
        FParser->body_limit(protocol::MaxFrameSize);
        FStream.expires_after(FTimeout);
        http::async_read(
            FStream, FBuffer, *FParser, beast::bind_front_handler(&THTTPSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t)
    {
        if (ec == http::error::end_of_stream || ec == beast::error::timeout
            || ec == net::error::operation_aborted)
            return DoClose();
        if (ec == http::error::body_limit)
            return Answer(11, false,
                JSONError(413, "Request body exceeds " + std::to_string(protocol::MaxFrameSize) + " bytes"));
        if (ec == http::error::header_limit)
            return Answer(11, false, JSONError(431, "Request header too large"));
        if (ec)
            return Answer(11, false, JSONError(400, "Malformed HTTP request: " + ec.message()));
        auto& req = FParser->get();
        auto answer = AnswerTo(req);
        const bool keepAlive = req.keep_alive() && !EndsConnection(answer.status);
        Answer(req.version(), keepAlive, std::move(answer));
    }

    TDSHTTPResponse AnswerTo(const http::request<http::string_body>& req)
    {
        // The last resort: whatever a request makes fail, its client gets an answer and the event loop
        // goes on.
        try {
            TDSHTTPRequest request { std::string_view(req.method_string()), std::string_view(req.target()),
                req.body() };
            return FDispatcher.Handles(request.target)
                ? FDispatcher.Dispatch(request)
                : JSONError(404, "Path " + std::string(request.target.substr(0, 200)) + " not found");
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: request failed: ") + e.what());
        } catch (...) {
            rtl::TLog::Write("http: request failed with an unknown error");
        }
        return { 500, "application/json", R"({"error":"Internal server error"})" };
    }

    void Answer(unsigned version, bool keepAlive, TDSHTTPResponse answer)
    {
        FResponse = MakeResponse(version, keepAlive, std::move(answer));
        FStream.expires_after(FTimeout);
        http::async_write(
            FStream, FResponse, beast::bind_front_handler(&THTTPSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t)
    {
        if (ec || !FResponse.keep_alive())
            return DoClose();
        DoRead();
    }

    void DoClose()
    {
        beast::error_code ec;
        FStream.socket().shutdown(tcp::socket::shutdown_send, ec);
        FStream.close();
    }

    beast::tcp_stream FStream;
    beast::flat_buffer FBuffer;
    std::optional<http::request_parser<http::string_body>> FParser;
    http::response<http::string_body> FResponse;
    const TRESTDispatcher& FDispatcher;
    std::chrono::milliseconds FTimeout;
};

// Accepts connections and hands them out in turn to the service's event loops, one thread each, so
// that a connection never needs a lock or a strand.
class THTTPListener : public std::enable_shared_from_this<THTTPListener> {
public:
    THTTPListener(tcp::acceptor acceptor, std::vector<std::unique_ptr<net::io_context>>& loops,
        const TRESTDispatcher& dispatcher, std::chrono::milliseconds timeout)
        : FAcceptor(std::move(acceptor))
        , FRetry(FAcceptor.get_executor())
        , FLoops(loops)
        , FDispatcher(dispatcher)
        , FTimeout(timeout)
    { }

    void DoAccept()
    {
        auto& loop = *FLoops[FNext++ % FLoops.size()];
        try {
            FAcceptor.async_accept(
                loop, beast::bind_front_handler(&THTTPListener::OnAccept, shared_from_this()));
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: accept: ") + e.what());
            DoRetry();
        }
    }

private:
    void OnAccept(beast::error_code ec, tcp::socket socket)
    {
        if (ec == net::error::operation_aborted)
            return;
        if (ec) {
            // Out of descriptors, most likely: wait a little rather than spin.
            rtl::TLog::Write("http: accept: " + ec.message());
            return DoRetry();
        }
        try {
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<THTTPSession>(std::move(socket), FDispatcher, FTimeout)->Run();
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: connection dropped: ") + e.what());
        }
        DoAccept();
    }

    void DoRetry()
    {
        FRetry.expires_after(std::chrono::milliseconds(50));
        FRetry.async_wait([self = shared_from_this()](beast::error_code e) {
            if (!e)
                self->DoAccept();
        });
    }

    tcp::acceptor FAcceptor;
    net::steady_timer FRetry;
    std::vector<std::unique_ptr<net::io_context>>& FLoops;
    std::size_t FNext { 0 };
    const TRESTDispatcher& FDispatcher;
    std::chrono::milliseconds FTimeout;
};

TDSHTTPService::TDSHTTPService(TDSServer& server)
    : FServer(server)
    , FDispatcher(server)
{
    FServer.RegisterTransport(*this);
}

TDSHTTPService::~TDSHTTPService()
{
    Stop();
    FServer.UnregisterTransport(*this);
}

void TDSHTTPService::Start()
{
    std::lock_guard lock(FLock);
    if (!FLoops.empty())
        return;
    FDispatcher.RESTContext = RESTContext;
    auto count = ThreadCount ? ThreadCount : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::unique_ptr<net::io_context>> loops;
    beast::error_code ec;
    try {
        for (unsigned i = 0; i < count; ++i) {
            loops.push_back(std::make_unique<net::io_context>(1));
            // A loop sets up its reactor (three descriptors) for its first socket; done here, the
            // failure is Start's, not that of an accept when descriptors have run out.
            tcp::socket setUp(*loops.back());
        }
    } catch (const boost::system::system_error& e) {
        throw ESocketError("Could not set up the HTTP service's event loops: " + e.code().message());
    }
    auto address = net::ip::make_address(BindAddress, ec);
    if (ec)
        throw ESocketError("Invalid bind address \"" + BindAddress + "\": " + ec.message());
    tcp::endpoint endpoint(address, HttpPort);
    tcp::acceptor acceptor(*loops.front());
    auto fail = [&](const char* what) {
        return ESocketError(std::string("Could not ") + what + " socket on port " + std::to_string(HttpPort)
            + ": " + ec.message());
    };
    if (acceptor.open(endpoint.protocol(), ec))
        throw fail("open");
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (acceptor.bind(endpoint, ec))
        throw fail("bind");
    if (acceptor.listen(net::socket_base::max_listen_connections, ec))
        throw fail("listen on");
    FBoundPort = acceptor.local_endpoint().port();
    FLoops = std::move(loops);
    FListener = std::make_shared<THTTPListener>(std::move(acceptor), FLoops, FDispatcher, ReadTimeout);
    FListener->DoAccept();
    for (auto& loop : FLoops) {
        // Keep a loop running while it has no connection yet.
        FWork.push_back(std::make_unique<TWorkGuard>(loop->get_executor()));
        FThreads.emplace_back([raw = loop.get()] { RunLoop(*raw); });
    }
}

void TDSHTTPService::Stop()
{
    std::lock_guard lock(FLock);
    if (FLoops.empty())
        return;
    for (auto& loop : FLoops)
        loop->stop();
    for (auto& thread : FThreads)
        thread.join();
    FThreads.clear();
    FWork.clear();
    FListener.reset();
    // The first loop holds the listener, whose pending accept holds a socket of another loop: free it
    // first. Freeing a loop frees the handlers still queued on it, and with them every session.
    for (auto& loop : FLoops)
        loop.reset();
    FLoops.clear();
}

std::uint16_t TDSHTTPService::BoundPort() const
{
    std::lock_guard lock(FLock);
    return FBoundPort;
}

} // namespace remoting
