#include "platform/webhost/TListener.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/net/TListenerSetup.h"
#include "platform/rtl/TLog.h"
#include "platform/webhost/Fail.h"
#include "platform/webhost/TSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/system/system_error.hpp>

namespace webhost {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TListener::TListener(
    const net::TEventLoops& loops, const tcp::endpoint& endpoint, const TSession::TContext& context)
    : FLoops(loops)
    , FAcceptor(loops[0])
    , FRetry(FAcceptor.get_executor())
    , FContext(context)
{
    // Failing to open the port is the program's failure, so this throws.
    if (const auto failure = net::TListenerSetup::Listen(FAcceptor, endpoint))
        throw boost::system::system_error(failure.ec, failure.step);
    FPort = FAcceptor.local_endpoint().port();
}

void TListener::Run()
{
    asio::dispatch(FAcceptor.get_executor(), [self = shared_from_this()] { self->DoAccept(); });
}

void TListener::Stop()
{
    asio::dispatch(FAcceptor.get_executor(), [self = shared_from_this()] {
        boost::beast::error_code ec;
        self->FAcceptor.close(ec);
        self->FRetry.cancel();
    });
}

void TListener::DoAccept()
{
    // The connection's socket belongs to the next loop from the start.
    asio::io_context& loop = FLoops[FNext++ % FLoops.Count()];
    FAcceptor.async_accept(loop, boost::beast::bind_front_handler(&TListener::OnAccept, shared_from_this()));
}

void TListener::OnAccept(boost::beast::error_code ec, tcp::socket socket)
{
    if (ec == asio::error::operation_aborted)
        return; // stopped
    if (ec) {
        // Out of descriptors, most likely: report it and wait a little rather than spin.
        Fail(ec, "accept");
        FRetry.expires_after(net::THTTPPolicy::AcceptRetryDelay);
        return FRetry.async_wait([self = shared_from_this()](boost::beast::error_code e) {
            if (!e)
                self->DoAccept();
        });
    }
    // Responses go out whole in one write; nothing is gained by holding back a small one.
    socket.set_option(tcp::no_delay(true), ec);
    try {
        std::make_shared<TSession>(std::move(socket), FContext)->Run();
    } catch (const std::exception& e) {
        rtl::TLog::Write(std::string("webhost: connection dropped: ") + e.what());
    }
    DoAccept();
}

} // namespace webhost
