#include "platform/remoting/TDSSessionSupervisor.h"

#include "platform/net/TAllocatorPolicy.h"
#include "platform/net/TEventLoops.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSSessionRunner.h"
#include "platform/rtl/TLog.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/system_error.hpp>

namespace remoting {

namespace asio = boost::asio;

// One connection's place: its session's runner, the loop it waits on while idle, and its idle
// timer. Owned by the list of the supervisor and by the handlers pending on it. The slot is the
// loop's while the connection waits (Wait, OnReadable, the timer) and a call thread's while a
// call runs (RunCalls): never both at once, so it needs no lock, except for `runner`, which
// StopAll reads to wake the connection.
struct TDSSessionSupervisor::TSlot {
    TSlot(std::unique_ptr<TDSSessionRunner> sessionRunner, asio::io_context& eventLoop)
        : runner(std::move(sessionRunner))
        , loop(eventLoop)
        , idle(eventLoop)
    { }

    std::unique_ptr<TDSSessionRunner> runner; // null once the session ended
    std::function<bool()> opening; // runs first on a call thread; false: the connection is over
    asio::io_context& loop;
    asio::steady_timer idle;
    std::chrono::steady_clock::time_point idleUntil; // the idle timeout of the wait in hand
    unsigned generation { 0 }; // of the wait in hand: a timer of an earlier one does nothing
    bool expired { false };
    bool onLoop { false }; // the socket is in the loop's context, not in the never-run one
    std::list<TSlotRef>::iterator self;
};

TDSSessionSupervisor::TDSSessionSupervisor(TDSServer& server, std::string logName, bool countsConnections)
    : FServer(server)
    , FLogName(std::move(logName))
    , FCountsConnections(countsConnections)
{ }

TDSSessionSupervisor::~TDSSessionSupervisor()
{
    StopAll();
}

void TDSSessionSupervisor::Start()
{
    std::lock_guard lock(FLock);
    if (!FStopped)
        return;
    try {
        FLoops = std::make_unique<net::TEventLoops>(LoopCount, FLogName + ": event loop");
    } catch (const boost::system::system_error& e) {
        throw ESocketError(
            "Could not set up the event loops of the " + FLogName + " connections: " + e.code().message());
    }
    FLoops->Start();
    FStopped = false;
}

bool TDSSessionSupervisor::Full() const
{
    return FCountsConnections && FServer.ConnectionsFull();
}

std::string TDSSessionSupervisor::BusyMessage() const
{
    return "The server is serving its limit of " + std::to_string(FServer.MaxConnections)
        + " connections; try again later";
}

std::size_t TDSSessionSupervisor::Count() const
{
    std::lock_guard lock(FLock);
    return FSlots.size();
}

void TDSSessionSupervisor::Serve(std::unique_ptr<TDSChannel> channel, std::function<bool()> opening)
{
    auto runner = std::make_unique<TDSSessionRunner>(FServer, std::move(channel));
    TSlotRef slot;
    {
        std::lock_guard lock(FLock);
        if (FStopped)
            return; // the runner closes the connection as it goes
        auto& loop = (*FLoops)[FNextLoop++ % FLoops->Count()];
        slot = std::make_shared<TSlot>(std::move(runner), loop);
        FSlots.push_front(slot);
        slot->self = FSlots.begin();
        if (FCountsConnections)
            FServer.ConnectionOpened();
    }
    auto& served = slot->runner->Channel();
    slot->idleUntil = std::chrono::steady_clock::now() + served.IdleTimeout();
    if (opening) {
        slot->opening = std::move(opening);
        return ToCallThread(slot);
    }
    served.ReleaseIdle();
    served.MoveTo(slot->loop);
    slot->onLoop = true;
    asio::post(slot->loop, [this, slot] { Wait(slot); });
}

void TDSSessionSupervisor::Wait(const TSlotRef& slot)
{
    if (FStopped)
        return End(slot);
    const auto generation = ++slot->generation;
    slot->expired = false;
    auto& channel = slot->runner->Channel();
    if (channel.IdleTimeout().count() > 0) {
        slot->idle.expires_at(slot->idleUntil);
        slot->idle.async_wait([slot, generation](const boost::system::error_code& ec) {
            if (ec || slot->generation != generation)
                return;
            slot->expired = true;
            slot->runner->Channel().CancelWait();
        });
    }
    channel.WaitForRequest(slot->loop,
        [this, slot, generation](const boost::system::error_code& ec) { OnReadable(slot, ec, generation); });
}

void TDSSessionSupervisor::OnReadable(
    const TSlotRef& slot, const boost::system::error_code& ec, unsigned generation)
{
    if (slot->generation != generation)
        return;
    ++slot->generation; // a timer that ran out meanwhile is too late
    slot->idle.cancel();
    if (ec || slot->expired || FStopped)
        return End(slot); // the idle timeout ran out, or the server stops
    ToCallThread(slot);
}

void TDSSessionSupervisor::ToCallThread(const TSlotRef& slot)
{
    try {
        FCalls.Post([this, slot] { RunCalls(slot); });
    } catch (const std::exception& e) {
        // No thread to be had: the connection ends, and the others go on.
        rtl::TLog::Write(FLogName + ": connection dropped: " + e.what());
        End(slot);
    }
}

void TDSSessionSupervisor::RunCalls(const TSlotRef& slot) noexcept
{
    auto& runner = *slot->runner;
    if (auto opening = std::exchange(slot->opening, nullptr); opening && !opening())
        return End(slot);
    auto& channel = runner.Channel();
    if (slot->onLoop) {
        channel.MoveTo(FContext);
        slot->onLoop = false;
    }
    const auto after = FStopped ? TDSSessionRunner::TAfter::Ended : runner.ServeCalls(BackToBackWait);
    if (after == TDSSessionRunner::TAfter::Ended || FStopped) {
        runner.Finish();
        return End(slot);
    }
    if (after == TDSSessionRunner::TAfter::Served)
        slot->idleUntil = std::chrono::steady_clock::now() + channel.IdleTimeout();
    channel.ReleaseIdle();
    channel.MoveTo(slot->loop);
    slot->onLoop = true;
    asio::post(slot->loop, [this, slot] { Wait(slot); });
}

void TDSSessionSupervisor::End(const TSlotRef& slot) noexcept
{
    std::unique_ptr<TDSSessionRunner> runner;
    {
        std::lock_guard lock(FLock);
        runner = std::move(slot->runner);
    }
    // Closes the connection if Finish has not, and frees the session with every instance in it.
    runner.reset();
    bool last = false;
    {
        std::lock_guard lock(FLock);
        FSlots.erase(slot->self);
        if (FCountsConnections)
            FServer.ConnectionClosed();
        last = FSlots.empty();
        if (last)
            FAllEnded.notify_all();
    }
    // What the calls allocated sits free in the allocator's arenas, which keep it for later
    // threads; with the last connection gone, give it back to the system.
    if (last)
        net::TAllocatorPolicy::Trim();
}

void TDSSessionSupervisor::StopAll()
{
    {
        std::unique_lock lock(FLock);
        if (!FLoops)
            return;
        FStopped = true;
        for (auto& slot : FSlots)
            if (slot->runner)
                slot->runner->Shutdown();
        FAllEnded.wait(lock, [this] { return FSlots.empty(); });
    }
    FCalls.Join();
    FLoops->Stop();
    // Freeing the loops frees what is still queued on them: handlers of slots already ended.
    FLoops.reset();
}

} // namespace remoting
