#include "platform/webhost/TListener.h"

#include "platform/rtl/TLog.h"
#include "platform/webhost/Fail.h"
#include "platform/webhost/TSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/beast/core/bind_handler.hpp>

namespace webhost {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TListener::TListener(
    const TEventLoops& loops, const tcp::endpoint& endpoint, const TSession::TContext& context)
    : FLoops(loops)
    , FAcceptor(loops[0])
    , FRetry(FAcceptor.get_executor())
    , FContext(context)
{
    // Failing to open the port is the program's failure, so these throw.
    FAcceptor.open(endpoint.protocol());
    FAcceptor.set_option(asio::socket_base::reuse_address(true));
    FAcceptor.bind(endpoint);
    FAcceptor.listen(asio::socket_base::max_listen_connections);
    FPort = FAcceptor.local_endpoint().port();
}

void TListener::Run()
{
    asio::dispatch(FAcceptor.get_executor(), [self = shared_from_this()] { self->do_accept(); });
}

void TListener::Stop()
{
    asio::dispatch(FAcceptor.get_executor(), [self = shared_from_this()] {
        boost::beast::error_code ec;
        self->FAcceptor.close(ec);
        self->FRetry.cancel();
    });
}

void TListener::do_accept()
{
    // The connection's socket belongs to the next loop from the start.
    asio::io_context& loop = FLoops[FNext++ % FLoops.Count()];
    FAcceptor.async_accept(loop, boost::beast::bind_front_handler(&TListener::on_accept, shared_from_this()));
}

void TListener::on_accept(boost::beast::error_code ec, tcp::socket socket)
{
    if (ec == asio::error::operation_aborted)
        return; // stopped
    if (ec) {
        // Out of descriptors, most likely: report it and wait a little rather than spin.
        Fail(ec, "accept");
        FRetry.expires_after(std::chrono::milliseconds(50));
        return FRetry.async_wait([self = shared_from_this()](boost::beast::error_code e) {
            if (!e)
                self->do_accept();
        });
    }
    // Responses go out whole in one write; nothing is gained by holding back a small one.
    socket.set_option(tcp::no_delay(true), ec);
    try {
        std::make_shared<TSession>(std::move(socket), FContext)->Run();
    } catch (const std::exception& e) {
        rtl::TLog::Write(std::string("webhost: connection dropped: ") + e.what());
    }
    do_accept();
}

} // namespace webhost
