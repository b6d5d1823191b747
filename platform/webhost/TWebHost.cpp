#include "platform/webhost/TWebHost.h"

#include <boost/asio/ip/address.hpp>
#include <future>

namespace webhost {

namespace asio = boost::asio;

TWebHost::TWebHost(const std::string& extensionPath, const std::string& address, unsigned short port,
    std::shared_ptr<net::TAccessLog> accessLog)
    : FAccessLog(std::move(accessLog))
    , FExtension(std::make_unique<TExtension>(extensionPath))
    , FLoops(IoThreadCount, "webhost: event loop")
    , FMemory(FLoops[0])
    , FRunner(*FExtension)
    , FListener(
          std::make_shared<TListener>(FLoops, asio::ip::tcp::endpoint(asio::ip::make_address(address), port),
              TSession::TContext { FRunner, FSessions, FMemory, FAccessLog.get() }))
{ }

TWebHost::~TWebHost() = default;

bool TWebHost::Run()
{
    std::promise<void> stopRequested;
    FSignals.async_wait([&stopRequested](boost::system::error_code, int) { stopRequested.set_value(); });
    FListener->Run();

    FLoops.Start();
    stopRequested.get_future().wait();
    const bool idle = Shutdown();
    FLoops.Stop();
    return idle;
}

bool TWebHost::Shutdown()
{
    FListener->Stop();
    FSessions.Stop();
    // The network keeps running meanwhile. Every request already begun gets its answer first (one still
    // arriving has its read timeout, a response its write timeout); then the extension may end.
    FSessions.WaitEmpty(TSession::ReadTimeout + DrainTimeout);
    FExtension->Terminate();
    return FRunner.WaitIdle(DrainTimeout);
}

} // namespace webhost
