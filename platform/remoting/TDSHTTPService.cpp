#include "platform/remoting/TDSHTTPService.h"

#include "platform/net/TAllocatorPolicy.h"
#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPPolicy.h"
#include "platform/net/TListenerSetup.h"
#include "platform/net/TUtf8.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSWebSocketConnections.h"
#include "platform/rtl/TLog.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/json/serialize.hpp>
#include <condition_variable>
#include <list>
#include <optional>
#include <thread>
#include <utility>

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
    if (!answer.allow.empty())
        res.set(http::field::allow, answer.allow);
    res.keep_alive(keepAlive);
    res.body() = std::move(answer.body);
    res.prepare_payload();
    return res;
}

TDSHTTPResponse JSONError(unsigned status, const std::string& message)
{
    boost::json::object body;
    body["error"] = ::net::TUtf8::Escaped(message); // it may quote the request
    return { status, "application/json", boost::json::serialize(body), {} };
}

// Requests with bodies up to this size are answered on the event loop itself.
constexpr std::size_t InlineBodyLimit = 64 * 1024;

} // namespace

class THTTPSession;

// What the sessions of one service share. The session lists are per event loop and touched only
// on their loop's thread; the count of live sessions is for Stop, which waits for it to reach zero.
struct THTTPShared {
    THTTPShared(const TRESTDispatcher& dispatcher, TDSByteBudget& budget, net::thread_pool& workers,
        std::chrono::milliseconds timeout, std::size_t loops, ::net::TAccessLog* accessLog)
        : dispatcher(dispatcher)
        , budget(budget)
        , workers(workers)
        , timeout(timeout)
        , accessLog(accessLog)
        , sessions(loops)
    { }

    // Settings of the WebSocket endpoint and the pages, fixed at Start.
    struct TWebSockets {
        TDSWebSocketConnections* connections { nullptr };
        std::string path;
        TDSOriginPolicy policy;
    } webSockets;
    const std::map<std::string, TDSHTTPResponse>* pages { nullptr };

    void Opened()
    {
        std::lock_guard lock(liveLock);
        ++live;
    }
    void Closed()
    {
        {
            std::lock_guard lock(liveLock);
            if (--live > 0)
                return;
            allClosed.notify_all();
        }
        // What the connections allocated sits free in the allocator's arenas, which would keep it;
        // with the last one gone, give it back to the system.
        ::net::TAllocatorPolicy::Trim();
    }
    bool WaitAllClosed(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(liveLock);
        return allClosed.wait_for(lock, patience, [this] { return live == 0; });
    }

    const TRESTDispatcher& dispatcher;
    TDSByteBudget& budget;
    net::thread_pool& workers;
    const std::chrono::milliseconds timeout;
    ::net::TAccessLog* const accessLog; // owned by the service, which outlives its sessions
    std::atomic<bool> stopping { false };
    std::vector<std::list<THTTPSession*>> sessions; // one list per event loop
    std::mutex liveLock;
    std::condition_variable allClosed;
    std::size_t live { 0 };
};

// One HTTP connection: read a request, answer it, and again while the client keeps the connection.
// When the service stops, a connection that waits for a request is closed at once; one that is in
// the middle of a request is answered first, with Connection: close.
class THTTPSession : public std::enable_shared_from_this<THTTPSession> {
public:
    THTTPSession(tcp::socket&& socket, THTTPShared& shared, std::size_t loop)
        : FStream(std::move(socket))
        , FShared(shared)
        , FLoop(loop)
        , FLinger(FStream.get_executor())
    {
        FShared.Opened();
        beast::error_code ec;
        if (FShared.accessLog)
            FRemoteAddress = FStream.socket().remote_endpoint(ec).address().to_string();
    }

    ~THTTPSession()
    {
        GiveBack();
        if (FListed)
            FShared.sessions[FLoop].erase(*FListed);
        FShared.Closed();
    }

    // Accepted on the listener's thread; the session's own loop runs it from here on.
    void Run()
    {
        net::post(FStream.get_executor(), [self = shared_from_this()] {
            auto& list = self->FShared.sessions[self->FLoop];
            self->FListed = list.insert(list.end(), self.get());
            self->FDraining = self->FShared.stopping;
            self->DoRead();
        });
    }

    // On the session's loop, when the service stops.
    void Drain()
    {
        FDraining = true;
        if (FWaiting && !FParser->got_some() && NothingOfARequest())
            FStream.cancel(); // close now
    }

private:
    void GiveBack()
    {
        if (FHeld > 0)
            FShared.budget.Give(std::exchange(FHeld, 0));
    }

    // Not a byte of a next request has come, neither read nor waiting in the socket.
    bool NothingOfARequest()
    {
        beast::error_code ec;
        return FBuffer.size() == 0 && FStream.socket().available(ec) == 0;
    }

    void DoRead()
    {
        if (FDraining && NothingOfARequest())
            return DoClose();
        FParser.emplace();
        FParser->body_limit(protocol::MaxFrameSize);
        FStream.expires_after(FShared.timeout);
        FWaiting = true;
        http::async_read_header(FStream, FBuffer, *FParser,
            beast::bind_front_handler(&THTTPSession::OnHeader, shared_from_this()));
    }

    // A large body takes its length from the server's budget before it is read; the body is read
    // only if it fits. A chunked body has no length to take and is bounded by the body limit alone.
    void OnHeader(beast::error_code ec, std::size_t)
    {
        FWaiting = false;
        if (ec || FParser->is_done())
            return OnRead(ec, 0);
        if (const auto length = FParser->content_length();
            length && *length > TDSByteBudget::SmallFrameSize && *length <= protocol::MaxFrameSize) {
            if (!FShared.budget.TryTake(*length))
                return Answer(11, false, JSONError(503, FShared.budget.NoRoomFor("body", *length)));
            FHeld = *length;
        }
        http::async_read(
            FStream, FBuffer, *FParser, beast::bind_front_handler(&THTTPSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, std::size_t)
    {
        if (ec == http::error::end_of_stream || ec == net::error::operation_aborted)
            return DoClose();
        if (ec == beast::error::timeout)
            return FStream.close();
        if (ec)
            return Refuse(ec);
        // The body was read as chunked, which it may not have been: the connection is out of step.
        if (const auto coding = FParser->get()[http::field::transfer_encoding];
            !::net::THTTPPolicy::TransferEncodingSupported(coding))
            return Answer(FParser->get().version(), false,
                JSONError(501,
                    "Transfer-Encoding \"" + std::string(coding)
                        + "\" is not supported; send the body plain or chunked"));
        if (boost::beast::websocket::is_upgrade(FParser->get()))
            return Upgrade();
        // A call over a large body takes long (its cost grows with its arguments): it runs on a
        // worker, so that the other connections of this event loop are served meanwhile. A small one
        // is over in microseconds, less than the trip to a worker and back, and runs here. The request
        // stays in the parser until the answer is back on the loop.
        if (FParser->get().body().size() <= InlineBodyLimit)
            return Answer(AnswerTo(FParser->get()));
        net::post(FShared.workers, [self = shared_from_this()] {
            auto answer = self->AnswerTo(self->FParser->get());
            net::post(self->FStream.get_executor(),
                [self, answer = std::move(answer)]() mutable { self->Answer(std::move(answer)); });
        });
    }

    // A WebSocket handshake: checked here, on the loop, and refused with an HTTP answer; once
    // accepted, the connection leaves the loop for a thread of its own, which answers the upgrade.
    void Upgrade()
    {
        const auto& req = FParser->get();
        const auto& ws = FShared.webSockets;
        const auto target = ::net::THTTPPolicy::OriginForm(std::string_view(req.target()));
        if (target.substr(0, target.find('?')) != ws.path)
            return Answer(JSONError(404, "No WebSocket endpoint at " + std::string(target.substr(0, 200))));
        const auto origin = req.find(http::field::origin);
        if (!ws.policy.Allows(origin == req.end() ? std::string_view() : std::string_view(origin->value()),
                std::string_view(req[http::field::host]), origin != req.end()))
            return Answer(JSONError(403,
                "Origin \"" + std::string(req[http::field::origin].substr(0, 200))
                    + "\" may not open a WebSocket to this server"));
        if (FBuffer.size() > 0)
            return Answer(JSONError(400, "Bytes sent after a WebSocket handshake before its answer"));
        if (ws.connections->Full())
            return Answer(JSONError(503, ws.connections->BusyMessage()));
        try {
            beast::error_code ec;
            FStream.expires_never();
            const bool v6 = FStream.socket().local_endpoint(ec).address().is_v6();
            const int descriptor = FStream.socket().release(ec);
            if (ec)
                return FStream.close();
            ws.connections->Serve(descriptor, v6, FParser->release());
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("ws: connection dropped: ") + e.what());
        }
    }

    // A request that cannot be read whole is answered with why, and ends the connection.
    void Refuse(beast::error_code ec)
    {
        auto answer = ec == http::error::body_limit
            ? JSONError(413, "Request body exceeds " + std::to_string(protocol::MaxFrameSize) + " bytes")
            : ec == http::error::header_limit ? JSONError(431, "Request header too large")
                                              : JSONError(400, "Malformed HTTP request: " + ec.message());
        rtl::TLog::Write("http: request refused with " + std::to_string(answer.status) + ": " + ec.message());
        FRequestLine = {};
        Answer(11, false, std::move(answer));
    }

    void Answer(TDSHTTPResponse answer)
    {
        const auto& req = FParser->get();
        const bool keepAlive = req.keep_alive() && !::net::THTTPPolicy::EndsConnection(answer.status);
        if (answer.status >= 500)
            rtl::TLog::Write("http: " + std::to_string(answer.status) + " for "
                + std::string(req.method_string()) + ' ' + std::string(req.target().substr(0, 200)) + ": "
                + answer.body.substr(0, 200));
        if (FShared.accessLog)
            FRequestLine = { std::string(req.method_string()), std::string(req.target()), req.version() };
        Answer(req.version(), keepAlive, std::move(answer));
    }

    // On the loop or on a worker; no exception may leave it.
    // The body is freed once the arguments are read from it.
    TDSHTTPResponse AnswerTo(http::request<http::string_body>& req) const noexcept
    {
        // The last resort: whatever a request makes fail, its client gets an answer and the event loop
        // goes on.
        try {
            TDSHTTPRequest request { std::string_view(req.method_string()),
                ::net::THTTPPolicy::OriginForm(std::string_view(req.target())), req.body(), &req.body() };
            if (req.method() == http::verb::get && FShared.pages)
                if (auto page
                    = FShared.pages->find(std::string(request.target.substr(0, request.target.find('?'))));
                    page != FShared.pages->end())
                    return page->second;
            return FShared.dispatcher.Handles(request.target)
                ? FShared.dispatcher.Dispatch(request)
                : JSONError(404, "Path " + std::string(request.target.substr(0, 200)) + " not found");
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: request failed: ") + e.what());
        } catch (...) {
            rtl::TLog::Write("http: request failed with an unknown error");
        }
        return { 500, "application/json", std::string(::net::THTTPPolicy::InternalErrorBody), {} };
    }

    void Answer(unsigned version, bool keepAlive, TDSHTTPResponse answer)
    {
        FResponse = MakeResponse(version, keepAlive && !FDraining, std::move(answer));
        // A large answer counts while it is on its way: a client that does not read holds it.
        if (const auto size = FResponse.body().size(); size > TDSByteBudget::SmallFrameSize) {
            FShared.budget.Take(size);
            FHeld += size;
        }
        FStream.expires_after(FShared.timeout);
        http::async_write(
            FStream, FResponse, beast::bind_front_handler(&THTTPSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, std::size_t)
    {
        if (FShared.accessLog && !ec)
            FShared.accessLog->Write({ FRemoteAddress, FRequestLine.method, FRequestLine.target,
                FRequestLine.version, FResponse.result_int(), FResponse.body().size() });
        const bool keepAlive = FResponse.keep_alive();
        // The request and the answer are done with: give their bytes back. Assigning an empty
        // message would not: a string moved from a short one keeps its buffer.
        std::string().swap(FResponse.body());
        FResponse = {};
        FParser.reset();
        GiveBack();
        if (ec)
            return FStream.close();
        if (!keepAlive)
            return DoClose();
        DoRead();
    }

    // Ends the connection without a reset: closing a socket with unread bytes (the rest of a body
    // the service refused, a request sent just as it stopped) would reset it, and the reset could
    // destroy the answer on its way. So the end is sent, and what the client still sends is read
    // and dropped until it closes too, for a moment at most.
    void DoClose()
    {
        beast::error_code ec;
        FStream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec)
            return FStream.close();
        FStream.expires_never();
        FLinger.expires_after(std::chrono::seconds(2));
        FLinger.async_wait([self = shared_from_this()](beast::error_code) { self->FStream.close(); });
        DoDrop();
    }

    void DoDrop()
    {
        FStream.socket().async_read_some(
            net::buffer(FSink), [self = shared_from_this()](beast::error_code ec, std::size_t) {
                if (ec)
                    return (void)self->FLinger.cancel();
                self->DoDrop();
            });
    }

    beast::tcp_stream FStream;
    beast::flat_buffer FBuffer;
    std::optional<http::request_parser<http::string_body>> FParser;
    http::response<http::string_body> FResponse;
    THTTPShared& FShared;
    const std::size_t FLoop;
    std::optional<std::list<THTTPSession*>::iterator> FListed;
    bool FWaiting { false }; // a read of the next request is pending
    std::size_t FHeld { 0 }; // taken from the server's budget for the request in hand
    bool FDraining { false }; // the service stops: this connection ends after its request in hand
    net::steady_timer FLinger;
    char FSink[4096];
    std::string FRemoteAddress; // for the access log
    struct {
        std::string method, target;
        unsigned version { 11 };
    } FRequestLine; // of the request being answered, for the access log
};

// Accepts connections and hands them out in turn to the service's event loops, one thread each, so
// that a connection never needs a lock or a strand.
class THTTPListener : public std::enable_shared_from_this<THTTPListener> {
public:
    THTTPListener(tcp::acceptor acceptor, const ::net::TEventLoops& loops, THTTPShared& shared)
        : FAcceptor(std::move(acceptor))
        , FRetry(FAcceptor.get_executor())
        , FLoops(loops)
        , FShared(shared)
    { }

    void DoAccept()
    {
        FNext = (FNext + 1) % FLoops.Count();
        try {
            FAcceptor.async_accept(
                FLoops[FNext], beast::bind_front_handler(&THTTPListener::OnAccept, shared_from_this()));
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: accept: ") + e.what());
            DoRetry();
        }
    }

    // On the listener's loop.
    // Closing a listener resets the connections still waiting in its backlog, and their clients
    // may have sent a request: they are taken first, to be closed cleanly or answered.
    void Close()
    {
        beast::error_code ec;
        FAcceptor.non_blocking(true, ec);
        for (;;) {
            FNext = (FNext + 1) % FLoops.Count();
            tcp::socket socket(FLoops[FNext]);
            if (FAcceptor.accept(socket, ec))
                break;
            Serve(std::move(socket));
        }
        FAcceptor.close(ec);
        FRetry.cancel();
    }

private:
    void OnAccept(beast::error_code ec, tcp::socket socket)
    {
        if (ec == net::error::operation_aborted || !FAcceptor.is_open())
            return;
        if (ec) {
            // Out of descriptors, most likely: wait a little rather than spin.
            rtl::TLog::Write("http: accept: " + ec.message());
            return DoRetry();
        }
        Serve(std::move(socket));
        DoAccept();
    }

    void Serve(tcp::socket socket)
    {
        try {
            beast::error_code ec;
            socket.set_option(tcp::no_delay(true), ec);
            std::make_shared<THTTPSession>(std::move(socket), FShared, FNext)->Run();
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("http: connection dropped: ") + e.what());
        }
    }

    void DoRetry()
    {
        FRetry.expires_after(::net::THTTPPolicy::AcceptRetryDelay);
        FRetry.async_wait([self = shared_from_this()](beast::error_code e) {
            if (!e)
                self->DoAccept();
        });
    }

    tcp::acceptor FAcceptor;
    net::steady_timer FRetry;
    const ::net::TEventLoops& FLoops;
    THTTPShared& FShared;
    std::size_t FNext { 0 };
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
    if (FLoops)
        return;
    FDispatcher.RESTContext = RESTContext;
    auto count = ThreadCount ? ThreadCount : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::unique_ptr<::net::TEventLoops> loops;
    try {
        loops = std::make_unique<::net::TEventLoops>(count, "http: event loop");
    } catch (const boost::system::system_error& e) {
        throw ESocketError("Could not set up the HTTP service's event loops: " + e.code().message());
    }
    beast::error_code ec;
    auto address = net::ip::make_address(BindAddress, ec);
    if (ec)
        throw ESocketError("Invalid bind address \"" + BindAddress + "\": " + ec.message());
    tcp::endpoint endpoint(address, HttpPort);
    tcp::acceptor acceptor((*loops)[0]);
    if (auto failure = ::net::TListenerSetup::Listen(acceptor, endpoint))
        throw ESocketError(::net::TListenerSetup::Message(failure, HttpPort));
    FBoundPort = acceptor.local_endpoint().port();
    FLoops = std::move(loops);
    FWorkers = std::make_unique<net::thread_pool>(std::max(1u, WorkerThreads));
    FShared = std::make_unique<THTTPShared>(
        FDispatcher, FServer.Budget(), *FWorkers, ReadTimeout, FLoops->Count(), AccessLog.get());
    FWebSockets = std::make_unique<TDSWebSocketConnections>(FServer);
    FWebSockets->IdleTimeout = WebSocketIdleTimeout;
    FWebSockets->ReadTimeout = ReadTimeout;
    FShared->webSockets = { FWebSockets.get(), WebSocketPath, OriginPolicy };
    FShared->pages = &FPages;
    FListener = std::make_shared<THTTPListener>(std::move(acceptor), *FLoops, *FShared);
    FListener->DoAccept();
    FLoops->Start();
}

void TDSHTTPService::Stop()
{
    std::lock_guard lock(FLock);
    if (!FLoops)
        return;
    // Stop accepting, close the connections that wait for a request, answer those in the middle of
    // one; give them the read timeout to finish, and a moment to close.
    FShared->stopping = true;
    net::post((*FLoops)[0], [listener = FListener] { listener->Close(); });
    for (std::size_t i = 0; i < FLoops->Count(); ++i)
        net::post((*FLoops)[i], [shared = FShared.get(), i] {
            for (auto* session : shared->sessions[i])
                session->Drain();
        });
    FShared->WaitAllClosed(ReadTimeout + std::chrono::seconds(3));
    FWebSockets->StopAll(); // after the sessions, none of which can hand over a connection now
    FLoops->Stop();
    // A method still running finishes before its loop goes; what it posts back is freed with the loop.
    FWorkers->join();
    FListener.reset();
    // Freeing the loops frees the handlers still queued on them, and with them every session.
    FLoops.reset();
    FShared.reset();
    FWorkers.reset();
    FWebSockets.reset();
}

void TDSHTTPService::AddPage(const std::string& path, const std::string& contentType, std::string body)
{
    std::lock_guard lock(FLock);
    FPages[path] = { 200, contentType, std::move(body), {} };
}

std::size_t TDSHTTPService::WebSocketCount() const
{
    std::lock_guard lock(FLock);
    return FWebSockets ? FWebSockets->Count() : 0;
}

std::uint16_t TDSHTTPService::BoundPort() const
{
    std::lock_guard lock(FLock);
    return FBoundPort;
}

} // namespace remoting
