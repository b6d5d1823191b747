/*
 * Runs the accept cycle of a server: DoAccept waits for one connection, OnAccept hands it to
 * Serve, which starts a session on the chosen loop, and then DoAccept runs again. A failed accept
 * goes through DoRetry's timer instead. Pending handlers hold a shared pointer to the listener, so
 * it lives until Close has ended them. FNext names the loop of the socket being accepted and is
 * shared by these steps without a lock, since they run on the listener's own loop.
 */
#include "platform/net/THTTPListener.h"

#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPConnections.h"
#include "platform/net/THTTPPolicy.h"
#include "platform/net/THTTPSession.h"
#include "platform/net/THTTPSettings.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/rtl/TLog.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core/bind_handler.hpp>

namespace net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

THTTPListener::THTTPListener(tcp::acceptor acceptor, const TEventLoops& loops, THTTPConnections& connections,
    const THTTPRoutes& routes, const THTTPSettings& settings)
    : FAcceptor(std::move(acceptor))
    , FRetry(FAcceptor.get_executor())
    , FLoops(loops)
    , FConnections(connections)
    , FRoutes(routes)
    , FSettings(settings)
{ }

void THTTPListener::Start()
{
    asio::post(FAcceptor.get_executor(), [self = shared_from_this()] { self->DoAccept(); });
}

// Moves on to the next loop before it accepts: with four loops the first connection goes to loop
// 1, then 2, 3 and 0.
void THTTPListener::DoAccept()
{
    // The connection's socket belongs to the next loop from the start.
    FNext = (FNext + 1) % FLoops.Count();
    try {
        FAcceptor.async_accept(
            FLoops[FNext], boost::beast::bind_front_handler(&THTTPListener::OnAccept, shared_from_this()));
    } catch (const std::exception& e) {
        rtl::TLog::Write(FSettings.LogName + ": accept: " + e.what());
        DoRetry();
    }
}

void THTTPListener::Close()
{
    boost::beast::error_code ec;
    // Without this, accept would block the loop once the backlog is empty; now it returns an
    // error, which ends the loop below.
    FAcceptor.non_blocking(true, ec);
    for (;;) {
        FNext = (FNext + 1) % FLoops.Count();
        tcp::socket socket(FLoops[FNext]);
        if (FAcceptor.accept(socket, ec))
            break;
        Serve(std::move(socket));
    }
    FAcceptor.close(ec);
    // A cancelled wait completes with an error, so its handler does not accept again.
    FRetry.cancel();
}

void THTTPListener::OnAccept(boost::beast::error_code ec, tcp::socket socket)
{
    if (ec == asio::error::operation_aborted || !FAcceptor.is_open())
        return;
    if (ec) {
        // Out of descriptors, most likely: wait a little rather than spin. The log holds back a
        // line that repeats.
        rtl::TLog::Write(FSettings.LogName + ": accept: " + ec.message());
        return DoRetry();
    }
    // Serve must come first: it reads FNext as the loop of this socket, and DoAccept changes it.
    Serve(std::move(socket));
    DoAccept();
}

void THTTPListener::Serve(tcp::socket socket)
{
    try {
        // Answers go out whole in one write; nothing is gained by holding back a small one.
        boost::beast::error_code ec;
        socket.set_option(tcp::no_delay(true), ec);
        // Read before the new session exists, so it counts the others only: with a limit of 100, a
        // connection that finds 99 is served and one that finds 100 is refused.
        const auto live = FConnections.Count();
        auto session = std::make_shared<THTTPSession>(std::move(socket), FLoops[FNext], FNext, FConnections,
            FRoutes, FSettings, FSettings.TLS ? FSettings.TLS->Context(TTLSPolicy::TPort::HTTP) : nullptr);
        if (live >= FSettings.MaxConnections)
            return session->RunRefused("The server is serving its limit of "
                + std::to_string(FSettings.MaxConnections) + " connections; try again later");
        session->Run();
    } catch (const std::exception& e) {
        // A failure here costs this one connection; OnAccept goes on to accept the next.
        rtl::TLog::Write(FSettings.LogName + ": connection dropped: " + e.what());
    }
}

void THTTPListener::DoRetry()
{
    FRetry.expires_after(THTTPPolicy::AcceptRetryDelay);
    FRetry.async_wait([self = shared_from_this()](boost::beast::error_code e) {
        if (!e)
            self->DoAccept();
    });
}

} // namespace net
