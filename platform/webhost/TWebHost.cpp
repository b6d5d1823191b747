#include "platform/webhost/TWebHost.h"

#include "platform/rtl/TLog.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/address.hpp>
#include <future>
#include <thread>
#include <vector>

namespace webhost {

namespace asio = boost::asio;

TWebHost::TWebHost(const std::string& extensionPath, const std::string& address, unsigned short port,
    std::shared_ptr<rtl::TAccessLog> accessLog)
    : FAccessLog(std::move(accessLog))
    , FExtension(std::make_unique<TExtension>(extensionPath))
    , FRunner(*FExtension)
    , FListener(std::make_shared<TListener>(
          FIoc, asio::ip::tcp::endpoint(asio::ip::make_address(address), port), FRunner, FAccessLog.get()))
{ }

TWebHost::~TWebHost() = default;

void TWebHost::RunLoop() noexcept
{
    // A handler that throws is logged and the loop goes on: no client may end the server.
    for (;;) {
        try {
            FIoc.run();
            return;
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("webhost: event loop: ") + e.what());
        } catch (...) {
            rtl::TLog::Write("webhost: event loop: unknown error");
        }
    }
}

bool TWebHost::Run()
{
    std::promise<void> stopRequested;
    FSignals.async_wait([&stopRequested](boost::system::error_code, int) { stopRequested.set_value(); });
    FListener->Run();
    // Sessions waiting for the extension have no operation pending: without this the I/O threads
    // would end as soon as the listener closes, before the last answers go out.
    auto work = asio::make_work_guard(FIoc);

    std::vector<std::jthread> threads;
    for (int i = 0; i < IoThreadCount; ++i)
        threads.emplace_back([this] { RunLoop(); });

    stopRequested.get_future().wait();
    FListener->Stop();
    // The network keeps running meanwhile, so that requests the extension finishes while it shuts
    // down still get their answers.
    FExtension->Terminate();
    const bool idle = FRunner.WaitIdle(DrainTimeout);
    FIoc.stop();
    return idle;
}

} // namespace webhost
