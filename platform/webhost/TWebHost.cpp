#include "platform/webhost/TWebHost.h"

#include "platform/net/THTTPSignInGate.h"
#include "platform/rtl/TLog.h"
#include "platform/signin/TSignIn.h"

#include <boost/asio/ip/address.hpp>
#include <boost/system/system_error.hpp>
#include <future>

namespace webhost {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

// The host's own answer to a request it refuses: the reason, in plain text.
net::THTTPResponse Refusal(unsigned status, std::string_view message)
{
    net::THTTPResponse response { static_cast<http::status>(status), 11 };
    response.set(http::field::content_type, "text/plain");
    response.body() = std::string(message) + "\n";
    response.prepare_payload();
    return response;
}

} // namespace

TWebHost::TWebHost(const std::string& extensionPath, const std::string& address, unsigned short port,
    std::shared_ptr<net::TAccessLog> accessLog, std::size_t maxConnections,
    std::shared_ptr<net::TTLSPolicy> tls, std::shared_ptr<signin::TSignIn> signIn)
    : FAccessLog(std::move(accessLog))
    , FTLS(std::move(tls))
    , FSignIn(std::move(signIn))
    , FExtension(std::make_unique<TExtension>(extensionPath))
    , FLoops(IoThreadCount, "webhost: event loop")
    , FMemory(FLoops[0])
    , FRunner(*FExtension)
{
    net::THTTPSettings settings;
    settings.LogName = "webhost";
    settings.ReadTimeout = ReadTimeout;
    settings.BodyLimit = BodyLimit;
    settings.MaxConnections = maxConnections;
    settings.AccessLog = FAccessLog.get();
    settings.TLS = FTLS.get();
    settings.ErrorAnswer = Refusal;
    if (FSignIn)
        settings.SignIn = std::make_shared<net::THTTPSignInGate>(FSignIn);
    net::THTTPRoutes routes;
    routes.Fallback([this](net::THTTPCall call) { Call(std::move(call)); });
    FServer = std::make_unique<net::THTTPServer>(FLoops, std::move(settings), std::move(routes));
    // Failing to open the port is the program's failure, so this throws.
    if (const auto failure = FServer->Listen(asio::ip::tcp::endpoint(asio::ip::make_address(address), port)))
        throw boost::system::system_error(failure.ec, failure.step);
}

TWebHost::~TWebHost()
{
    // Without a run the listener is still the server's; it goes with the loops.
    FServer->Stop(std::chrono::milliseconds(0));
}

// The one route: every request goes to the extension, through the request runner. The answer
// comes back from whichever thread completes the request, and goes out from there.
void TWebHost::Call(net::THTTPCall call)
{
    auto request = std::move(call.Request());
    const bool large = request.body().size() >= TMemoryTrim::LargeSize;
    TControlBlock::TConnection connection;
    connection.RemoteAddress = call.RemoteAddress();
    connection.LocalPort = call.LocalPort();
    connection.User = call.User();
    // The completion is a std::function, which is copied: the call goes in a box of its own, which
    // answering leaves empty, so that the control block, wherever it ends, holds no connection.
    auto box = std::make_shared<net::THTTPCall>(std::move(call));
    FRunner.Run(std::move(request), connection,
        [this, box, large](TControlBlock::TResponse response, TRequestRunner::TTicket ticket) {
            if (large || response.body().size() >= TMemoryTrim::LargeSize)
                FMemory.Schedule();
            box->Answer(std::move(response), std::move(ticket));
        });
}

bool TWebHost::Run()
{
    std::promise<void> stopRequested;
    FSignals.async_wait([&stopRequested](boost::system::error_code, int) { stopRequested.set_value(); });
    WaitForHangUp();
    FServer->Start();

    FLoops.Start();
    stopRequested.get_future().wait();
    const bool idle = Shutdown();
    FHangUp.cancel();
    FLoops.Stop();
    return idle;
}

void TWebHost::WaitForHangUp()
{
    FHangUp.async_wait([this](boost::system::error_code ec, int) {
        if (ec)
            return; // cancelled: the host is going
        OnHangUp();
        WaitForHangUp();
    });
}

// logrotate has moved the log file and the access log away: both are opened again by their names.
// A host that cannot open one goes on writing to the old one, and says so. A renewed certificate is
// read again for new connections; one that cannot be used leaves the old pair in use.
void TWebHost::OnHangUp()
{
    using TPriority = rtl::TLog::TPriority;
    if (!rtl::TLog::Reopen())
        rtl::TLog::Write(
            TPriority::Error, "webhost: cannot open the log file again; it goes on in the old one");
    if (FAccessLog && !FAccessLog->Reopen())
        rtl::TLog::Write(
            TPriority::Error, "webhost: cannot open the access log again; it goes on in the old one");
    rtl::TLog::Write("webhost: SIGHUP: log files opened again");
    // A users file that cannot be used now leaves the old users in, and the sign-in says why.
    if (FSignIn && !FSignIn->Reload())
        rtl::TLog::Write("webhost: SIGHUP: users file read again");
    if (!FTLS)
        return;
    if (auto failure = FTLS->Reload())
        rtl::TLog::Write(
            TPriority::Error, "webhost: SIGHUP: the TLS certificate stays as it was: " + *failure);
    else
        rtl::TLog::Write("webhost: SIGHUP: TLS certificate and key read again");
}

bool TWebHost::Shutdown()
{
    // The network keeps running meanwhile. Every request already begun gets its answer first (one
    // still arriving has its read timeout, a response its write timeout); then the extension may end.
    FServer->Stop(ReadTimeout + DrainTimeout);
    FExtension->Terminate();
    return FRunner.WaitIdle(DrainTimeout);
}

} // namespace webhost
