#include "platform/remoting/TDSHTTPService.h"

#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPBudget.h"
#include "platform/net/THTTPPolicy.h"
#include "platform/net/THTTPRoutes.h"
#include "platform/net/THTTPServer.h"
#include "platform/net/THTTPSignInGate.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSErrorReply.h"
#include "platform/remoting/TDSPageFields.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSTunnel.h"
#include "platform/remoting/TDSWebSocketConnections.h"
#include "platform/rtl/TLog.h"

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <thread>
#include <utility>

namespace remoting {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

net::THTTPResponse MakeResponse(TDSHTTPResponse answer)
{
    net::THTTPResponse res { static_cast<http::status>(answer.status), 11 };
    res.set(http::field::server, "Marrowind");
    res.set(http::field::content_type, answer.contentType);
    res.set("X-Content-Type-Options", "nosniff");
    if (!answer.allow.empty())
        res.set(http::field::allow, answer.allow);
    res.body() = std::move(answer.body);
    res.prepare_payload();
    return res;
}

net::THTTPResponse TunnelResponse(TDSTunnelAnswer answer)
{
    net::THTTPResponse res { static_cast<http::status>(answer.status), 11 };
    res.set(http::field::server, "Marrowind");
    for (const auto& [name, value] : answer.Fields())
        res.set(name, value);
    res.body() = std::move(answer.body);
    res.prepare_payload();
    return res;
}

std::optional<std::string_view> FieldOf(const net::THTTPRequest& request, std::string_view name)
{
    const auto found = request.find(name);
    if (found == request.end())
        return std::nullopt;
    return std::string_view(found->value());
}

TDSHTTPResponse NotFound(const net::THTTPRequest& request)
{
    const auto target = net::THTTPPolicy::OriginForm(std::string_view(request.target()));
    if (boost::beast::websocket::is_upgrade(request))
        return TDSErrorReply::Response(404, "No WebSocket endpoint at " + std::string(target.substr(0, 200)));
    return TDSErrorReply::Response(404, "Path " + std::string(target.substr(0, 200)) + " not found");
}

// A GET or HEAD runs no method that a page could not run by linking to it or loading it as a
// picture; the others (POST above all, whose JSON body in a text/plain form needs no preflight)
// carry the page's Origin, and are checked.
bool MayChange(const net::THTTPRequest& request)
{
    return request.method() != http::verb::get && request.method() != http::verb::head;
}

// Requests with bodies up to this size are answered on the event loop itself.
constexpr std::size_t InlineBodyLimit = 64 * 1024;

// The server's byte budget, as the HTTP sessions take from it.
class TBodyBudget : public net::THTTPBudget {
public:
    explicit TBodyBudget(TDSByteBudget& budget)
        : FBudget(budget)
    { }
    std::optional<std::string> TryTakeBody(std::uint64_t bytes) override
    {
        if (FBudget.TryTake(bytes))
            return std::nullopt;
        return FBudget.NoRoomFor("body", bytes);
    }
    void Take(std::uint64_t bytes) override { FBudget.Take(bytes); }
    void Give(std::uint64_t bytes) override { FBudget.Give(bytes); }

private:
    TDSByteBudget& FBudget;
};

} // namespace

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

// On the loop or on a worker; no exception may leave it. The body is freed once the arguments are
// read from it.
TDSHTTPResponse TDSHTTPService::AnswerTo(net::THTTPRequest& req) const noexcept
{
    try {
        TDSHTTPRequest request { std::string_view(req.method_string()),
            net::THTTPPolicy::OriginForm(std::string_view(req.target())), req.body(), &req.body() };
        return FDispatcher.Handles(request.target) ? FDispatcher.Dispatch(request) : NotFound(req);
    } catch (...) {
        return TDSErrorReply::ForCurrentException("http").Response();
    }
}

// A call over a large body takes long (its cost grows with its arguments): it runs on a worker, so
// that the other connections of this event loop are served meanwhile. A small one is over in
// microseconds, less than the trip to a worker and back, and runs here. The request stays in its
// session until the answer is back.
void TDSHTTPService::AnswerREST(net::THTTPCall call) const
{
    if (MayChange(call.Request()) && !FOrigins.Allows(FieldOf(call.Request(), "Origin")))
        return call.Answer(MakeResponse(TDSErrorReply::Response(403,
            "Origin \"" + std::string(call.Request()[http::field::origin].substr(0, 200))
                + "\" may not call the methods of this server")));
    if (call.Request().body().size() <= InlineBodyLimit)
        return call.Answer(MakeResponse(AnswerTo(call.Request())));
    asio::post(*FWorkers, [this, call = std::move(call)]() mutable {
        auto answer = MakeResponse(AnswerTo(call.Request()));
        // Answering hands the connection back to its loop: the task holds nothing of it afterwards,
        // so the session never ends on this worker.
        call.Answer(std::move(answer));
    });
}

void TDSHTTPService::AnswerPage(net::THTTPCall call, const TDSHTTPResponse& page) const
{
    if (call.Request().method() != http::verb::get)
        return AnswerREST(std::move(call));
    auto res = MakeResponse(page);
    TDSPageFields::Apply(res, std::string_view(call.Request()[http::field::host]));
    call.Answer(std::move(res));
}

// A WebSocket handshake: checked here, on the loop, and refused with an HTTP answer; once accepted,
// the connection leaves the HTTP session for the WebSocket channel, which answers the upgrade.
void TDSHTTPService::Upgrade(net::THTTPCall call) const
{
    auto& req = call.Request();
    if (!FOrigins.Allows(FieldOf(req, "Origin")))
        return call.Answer(MakeResponse(TDSErrorReply::Response(403,
            "Origin \"" + std::string(req[http::field::origin].substr(0, 200))
                + "\" may not open a WebSocket to this server")));
    if (!net::THTTPPolicy::IsWebSocketKey(std::string_view(req[http::field::sec_websocket_key])))
        return call.Answer(MakeResponse(
            TDSErrorReply::Response(400, "Sec-WebSocket-Key must be 16 bytes in base64 (24 characters)")));
    if (call.Pipelined())
        return call.Answer(MakeResponse(
            TDSErrorReply::Response(400, "Bytes sent after a WebSocket handshake before its answer")));
    if (FWebSockets->Full())
        return call.Answer(MakeResponse(TDSErrorReply::Response(503, FWebSockets->BusyMessage())));

    auto request = std::move(req);
    TDSChannel::TPeer peer;
    peer.address = call.RemoteAddress();
    peer.user = call.User();
    const auto detached = call.Detach();
    if (!detached)
        return;
    try {
        FWebSockets->Serve(detached->descriptor, detached->v6, std::move(detached->tls), std::move(request),
            std::move(peer));
    } catch (const std::exception& e) {
        rtl::TLog::Write(std::string("ws: connection dropped: ") + e.what());
    }
}

// A request of the tunnel: handed to it as it came, with the call as the way to answer it, now or
// after the long poll. A waiting step holds no thread, only its connection.
void TDSHTTPService::Tunnel(net::THTTPCall call) const
{
    auto& req = call.Request();
    TDSTunnel::TRequest request;
    request.method = std::string_view(req.method_string());
    request.path = net::THTTPRoutes::PathOf(std::string_view(req.target())).substr(TDSTunnel::Path.size());
    request.sequence = FieldOf(req, "Remoting-Sequence");
    request.origin = FieldOf(req, "Origin");
    request.user = call.User();
    request.address = call.RemoteAddress();
    request.body = std::move(req.body());
    auto held = std::make_shared<net::THTTPCall>(std::move(call));
    FTunnel->Handle(std::move(request), [held = std::move(held)](TDSTunnelAnswer answer) {
        held->Answer(TunnelResponse(std::move(answer)));
    });
}

void TDSHTTPService::Start()
{
    std::lock_guard lock(FLock);
    if (FLoops)
        return;
    FDispatcher.RESTContext = RESTContext;
    auto count = ThreadCount ? ThreadCount : std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::unique_ptr<net::TEventLoops> loops;
    try {
        loops = std::make_unique<net::TEventLoops>(count, "http: event loop");
    } catch (const boost::system::system_error& e) {
        throw ESocketError("Could not set up the HTTP service's event loops: " + e.code().message());
    }
    boost::system::error_code ec;
    auto address = asio::ip::make_address(BindAddress, ec);
    if (ec)
        throw ESocketError("Invalid bind address \"" + BindAddress + "\": " + ec.message());

    net::THTTPRoutes routes;
    routes.Fallback([this](net::THTTPCall call) { AnswerREST(std::move(call)); });
    for (const auto& [path, page] : FPages)
        routes.Add(path, [this, &page = page](net::THTTPCall call) { AnswerPage(std::move(call), page); });
    routes.AddUpgrade(WebSocketPath, [this](net::THTTPCall call) { Upgrade(std::move(call)); });
    routes.Add(std::string(TDSTunnel::Path), [this](net::THTTPCall call) { Tunnel(std::move(call)); });
    routes.AddPrefix(
        std::string(TDSTunnel::Path) + "/", [this](net::THTTPCall call) { Tunnel(std::move(call)); });
    auto budget = std::make_unique<TBodyBudget>(FServer.Budget());
    net::THTTPSettings settings;
    settings.LogName = "http";
    settings.ReadTimeout = ReadTimeout;
    settings.BodyLimit = protocol::MaxFrameSize;
    settings.MaxConnections = MaxConnections;
    settings.AccessLog = AccessLog.get();
    settings.TLS = TLS;
    settings.Budget = budget.get();
    if (FServer.SignIn)
        settings.SignIn = std::make_shared<net::THTTPSignInGate>(FServer.SignIn);
    settings.ErrorAnswer = [](unsigned status, std::string_view message) {
        return MakeResponse(TDSErrorReply::Response(status, message));
    };
    auto server = std::make_unique<net::THTTPServer>(*loops, std::move(settings), std::move(routes));
    if (auto failure = server->Listen(tcp::endpoint(address, HttpPort)))
        throw ESocketError(net::TListenerSetup::Message(failure, HttpPort));
    FBoundPort = server->Port();
    FOrigins = OriginPolicy.ForServer(BindAddress, FBoundPort);
    FWorkers = std::make_unique<asio::thread_pool>(std::max(1u, WorkerThreads));
    FWebSockets = std::make_unique<TDSWebSocketConnections>(FServer);
    FWebSockets->IdleTimeout = WebSocketIdleTimeout;
    FWebSockets->ReadTimeout = ReadTimeout;
    FTunnel = std::make_unique<TDSTunnel>(FServer);
    FTunnel->PollTimeout = TunnelPollTimeout;
    FTunnel->IdleTimeout = TunnelIdleTimeout;
    FTunnel->ReadTimeout = ReadTimeout;
    FTunnel->MaxSessions = TunnelMaxSessions;
    FTunnel->OriginPolicy = FOrigins;
    FTunnel->Start();
    FBudget = std::move(budget);
    FHTTP = std::move(server);
    FLoops = std::move(loops);
    FHTTP->Start();
    FLoops->Start();
}

void TDSHTTPService::Stop()
{
    std::lock_guard lock(FLock);
    if (!FLoops)
        return;
    // The tunnel's sessions end first, so that no step waits out its long poll: each is answered.
    FTunnel->Stop();
    // Stop accepting, close the connections that wait for a request, answer those in the middle of
    // one; give them the read timeout to finish, and a moment to close.
    FHTTP->Stop(ReadTimeout + std::chrono::seconds(3));
    FWebSockets->StopAll(); // after the sessions, none of which can hand over a connection now
    FLoops->Stop();
    // A method still running finishes before its loop goes; what it posts back is freed with the loop.
    FWorkers->join();
    // Freeing the loops frees the handlers still queued on them, and with them every session, which
    // refers to the server: it goes after them.
    FLoops.reset();
    FHTTP.reset();
    FBudget.reset();
    FWorkers.reset();
    FWebSockets.reset();
    FTunnel.reset();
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

std::size_t TDSHTTPService::TunnelSessionCount() const
{
    std::lock_guard lock(FLock);
    return FTunnel ? FTunnel->SessionCount() : 0;
}

std::uint16_t TDSHTTPService::BoundPort() const
{
    std::lock_guard lock(FLock);
    return FBoundPort;
}

} // namespace remoting
