#include "platform/webhost/TEventLoops.h"

#include "platform/rtl/TLog.h"

#include <string>

namespace webhost {

namespace {

void RunLoop(boost::asio::io_context& loop) noexcept
{
    // A handler that throws is logged and the loop goes on: no client may end the server.
    for (;;) {
        try {
            loop.run();
            return;
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("webhost: event loop: ") + e.what());
        } catch (...) {
            rtl::TLog::Write("webhost: event loop: unknown error");
        }
    }
}

} // namespace

TEventLoops::TEventLoops(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        FLoops.push_back(std::make_unique<boost::asio::io_context>(1));
}

TEventLoops::~TEventLoops()
{
    Stop();
    for (auto& loop : FLoops)
        loop.reset();
}

void TEventLoops::Start()
{
    for (auto& loop : FLoops) {
        FWork.push_back(boost::asio::make_work_guard(*loop));
        FThreads.emplace_back([raw = loop.get()] { RunLoop(*raw); });
    }
}

void TEventLoops::Stop()
{
    for (auto& loop : FLoops)
        loop->stop();
    FThreads.clear(); // joins
    FWork.clear();
}

} // namespace webhost
