#include "platform/webhost/TListener.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/net/TListenerSetup.h"
#include "platform/rtl/TLog.h"
#include "platform/webhost/Fail.h"
#include "platform/webhost/TSession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/system/system_error.hpp>

namespace webhost {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TListener::TListener(
    asio::io_context& ioc, const tcp::endpoint& endpoint, TRequestRunner& runner, rtl::TAccessLog* accessLog)
    : FIoc(ioc)
    , FAcceptor(asio::make_strand(ioc))
    , FRetry(FAcceptor.get_executor())
    , FRunner(runner)
    , FAccessLog(accessLog)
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
    // Each connection gets a strand of its own.
    FAcceptor.async_accept(
        asio::make_strand(FIoc), boost::beast::bind_front_handler(&TListener::OnAccept, shared_from_this()));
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
    try {
        std::make_shared<TSession>(std::move(socket), FRunner, FAccessLog)->Run();
    } catch (const std::exception& e) {
        rtl::TLog::Write(std::string("webhost: connection dropped: ") + e.what());
    }
    DoAccept();
}

} // namespace webhost
