#include "platform/webhost/TEventLoops.h"

namespace webhost {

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
        FThreads.emplace_back([raw = loop.get()] { raw->run(); });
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
