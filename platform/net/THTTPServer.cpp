/*
 * Ties the listener, routes, settings and connection list of one server together and runs its
 * start and stop. Listen opens the port, Start begins to accept, and Stop ends both listener and
 * sessions. The listener keeps references to members of the server, which must therefore outlive
 * it.
 */
#include "platform/net/THTTPServer.h"

#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPListener.h"
#include "platform/net/THTTPSession.h"
#include "platform/net/THTTPSignInGate.h"

#include <boost/asio/post.hpp>

namespace net {

namespace asio = boost::asio;

THTTPServer::THTTPServer(const TEventLoops& loops, THTTPSettings settings, THTTPRoutes routes)
    : FLoops(loops)
    , FSettings(std::move(settings))
    , FRoutes(std::move(routes))
    , FConnections(loops.Count())
{ }

THTTPServer::~THTTPServer() = default;

TListenerSetup::TFailure THTTPServer::Listen(const asio::ip::tcp::endpoint& endpoint)
{
    asio::ip::tcp::acceptor acceptor(FLoops[0]);
    auto failure = TListenerSetup::Listen(acceptor, endpoint);
    if (failure)
        return failure;
    // Asked of the socket rather than taken from the endpoint: for port 0 the system has chosen
    // one.
    FPort = acceptor.local_endpoint().port();
    FListener
        = std::make_shared<THTTPListener>(std::move(acceptor), FLoops, FConnections, FRoutes, FSettings);
    return failure;
}

void THTTPServer::Start()
{
    if (FListener)
        FListener->Start();
}

// Raises the stopping flag before it posts the work to the loops, then blocks. It may not be
// called on a loop's thread, which would hold up the very handlers it waits for.
bool THTTPServer::Stop(std::chrono::milliseconds patience)
{
    FConnections.Stop();
    // The listener goes with the loop's handlers that hold it, while its loop is still there.
    if (FListener)
        asio::post(FLoops[0], [listener = std::move(FListener)] { listener->Close(); });
    for (std::size_t i = 0; i < FLoops.Count(); ++i)
        asio::post(FLoops[i], [this, i] { FConnections.DrainLoop(i); });
    const bool closed = FConnections.WaitAllClosed(patience);
    // Its last checks go on to their loops, which still run.
    if (FSettings.SignIn)
        FSettings.SignIn->Stop();
    return closed;
}

} // namespace net
