/*
 * Gives each io_context one thread and keeps it running until it is stopped. Start adds a work
 * guard and a thread for each loop; Stop joins the threads, which must be over before the
 * destructor frees the loops in index order.
 */
#include "platform/net/TEventLoops.h"

#include "platform/rtl/TLog.h"

#include <boost/asio/ip/tcp.hpp>

namespace net {

TEventLoops::TEventLoops(std::size_t count, std::string logName)
    : FLogName(std::move(logName))
{
    for (std::size_t i = 0; i < count; ++i) {
        FLoops.push_back(std::make_unique<boost::asio::io_context>(1));
        // The socket is never opened; constructing it is enough to make the loop create its
        // reactor.
        boost::asio::ip::tcp::socket setUp(*FLoops.back());
    }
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
        // Without the guard, run() would return at once on an idle loop and its thread would end.
        FWork.push_back(boost::asio::make_work_guard(*loop));
        FThreads.emplace_back([raw = loop.get(), this] { RunGuarded(*raw, FLogName); });
    }
}

void TEventLoops::Stop()
{
    for (auto& loop : FLoops)
        loop->stop();
    FThreads.clear(); // joins
    FWork.clear();
}

void TEventLoops::RunGuarded(boost::asio::io_context& loop, std::string_view logName) noexcept
{
    for (;;) {
        try {
            loop.run();
            return;
        } catch (const std::exception& e) {
            rtl::TLog::Write(rtl::TLog::TPriority::Error, std::string(logName) + ": " + e.what());
        } catch (...) {
            rtl::TLog::Write(rtl::TLog::TPriority::Error, std::string(logName) + ": unknown error");
        }
    }
}

} // namespace net
