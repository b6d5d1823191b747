// The web framework's parts that need no server: path masks, the pool decision, the module cache
// and the request pool.

#include "platform/rtl/TLog.h"
#include "platform/webapp/EWebException.h"
#include "platform/webapp/PathMask.h"
#include "platform/webapp/TISAPIApplication.h"
#include "platform/webapp/TLateResponse.h"
#include "platform/webapp/TRequestPool.h"
#include "platform/webapp/TWebModuleCache.h"

#include <atomic>
#include <condition_variable>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>

using namespace webapp;
using namespace std::chrono_literals;

// A mask matches with or without its leading slash, letter case is ignored, "*" stands for any run
// of characters and "?" for exactly one: "/a?c" takes "/abc" but not "/ac".
TEST(PathMaskTest, MatchesLikeTheDispatchersExpect)
{
    struct TCase {
        const char* Mask;
        const char* Path;
        bool Matches;
    };
    const TCase cases[] = {
        { "remoting*", "/remoting", true },
        { "remoting*", "/remoting/rest/TServerMethods/ReverseString/abc", true },
        { "/remoting*", "/remotingX", true }, { "remoting*", "/REMOTING/rest", true },
        { "remoting*", "/", false }, { "remoting*", "/x/remoting", false },
        { "remoting*", "/remotin", false }, { "/", "/", true }, { "/", "/index.html", false },
        { "/a?c", "/abc", true }, { "/a?c", "/ac", false }, { "*/end", "/x/y/end", true },
        { "*a*a*a*a*a*b", "/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false }, // no blow-up on backtracking
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PathMatches(c.Mask, c.Path), c.Matches) << c.Mask << " ~ " << c.Path;
}

// The file name alone decides, in any letter case: a directory called httpd.exe or a longer name
// such as httpd.exe.old leaves the pool in use.
TEST(RequestPoolDecisionTest, OnlyAHostNamedHttpdExeHandlesRequestsItself)
{
    EXPECT_FALSE(TISAPIApplication::UsesRequestPool("/srv/httpd.exe"));
    EXPECT_FALSE(TISAPIApplication::UsesRequestPool("/srv/HTTPD.EXE"));
    EXPECT_FALSE(TISAPIApplication::UsesRequestPool("HttpD.Exe"));
    EXPECT_TRUE(TISAPIApplication::UsesRequestPool("/usr/bin/webhost"));
    EXPECT_TRUE(TISAPIApplication::UsesRequestPool("/srv/httpd"));
    EXPECT_TRUE(TISAPIApplication::UsesRequestPool("/srv/httpd.exe.old"));
    EXPECT_TRUE(TISAPIApplication::UsesRequestPool("/httpd.exe/webhost"));
}

// Fills all 32 places, checks that one more is refused without being counted, then frees one and
// checks that the next request gets that very instance.
TEST(WebModuleCacheTest, LendsAtMostMaxConnectionsAndReusesReturnedInstances)
{
    int made = 0;
    TWebModuleCache cache([&made] {
        ++made;
        return std::make_unique<TWebModule>("Module");
    });
    std::vector<std::unique_ptr<TWebModuleCache::TLease>> leases;
    for (std::size_t i = 0; i < TWebModuleCache::DefaultMaxConnections; ++i)
        leases.push_back(cache.Acquire());
    EXPECT_EQ(cache.InUse(), 32u);
    // A try block, since the message is checked as well as the type.
    try {
        cache.Acquire();
        FAIL() << "a 33rd instance was lent";
    } catch (const EWebException& e) {
        EXPECT_EQ(e.Message(), "Maximum number of concurrent connections exceeded.  Please try again later");
    }
    EXPECT_EQ(cache.InUse(), 32u);

    TWebModule* returned = &**leases.back();
    leases.pop_back();
    // The lease is a temporary that lives to the end of this statement, so its module still exists
    // during the comparison; made staying at 32 shows that nothing new was built.
    EXPECT_EQ(&**cache.Acquire(), returned);
    EXPECT_EQ(made, 32);
}

TEST(WebModuleCacheTest, AFailingFactoryGivesItsPlaceBack)
{
    // The limit is 1, so a single leaked place would already fill the cache.
    TWebModuleCache cache(
        []() -> std::unique_ptr<TWebModule> { throw rtl::EInvalidOperation("no module"); }, 1);
    EXPECT_THROW(cache.Acquire(), rtl::EInvalidOperation);
    EXPECT_THROW(cache.Acquire(), rtl::EInvalidOperation); // not EWebException: the place is free again
    EXPECT_EQ(cache.InUse(), 0u);
}

namespace {

// A control block whose server side only counts finished sessions.
struct TFakeSession {
    // Finds the session through the connection handle, which the constructor points back at it,
    // and answers every other request with success.
    static BOOL Support(HCONN connection, DWORD request, void*, DWORD*, DWORD*)
    {
        if (request == HSE_REQ_DONE_WITH_SESSION)
            ++static_cast<TFakeSession*>(connection)->Done;
        return TRUE;
    }

    TFakeSession()
    {
        Ecb.ConnID = this;
        Ecb.ServerSupportFunction = &Support;
    }

    // Zeroed, so the callbacks the constructor does not set are null: a test must not write a body
    // or read a variable through this block.
    EXTENSION_CONTROL_BLOCK Ecb {};
    // Atomic because workers count up while the test's thread reads.
    std::atomic<int> Done { 0 };
};

// Holds every request until opened; shared so that a worker left behind never outlives it.
struct THold {
    // The arrival is counted and announced before blocking. Open stays set once it is set, so
    // later callers pass straight through.
    void Wait()
    {
        std::unique_lock lock(Mutex);
        ++Waiting;
        // One condition variable serves held requests and the test alike, so notify_all is needed:
        // notify_one could wake another held request instead of the test.
        Changed.notify_all();
        Changed.wait(lock, [this] { return Open; });
    }
    void WaitForWaiting(int count)
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [&] { return Waiting >= count; });
    }
    void Release()
    {
        const std::lock_guard lock(Mutex);
        Open = true;
        Changed.notify_all();
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    int Waiting = 0;
    bool Open = false;
};

} // namespace

// Every second request throws, 5 of 10, and each session must still be reported done exactly once.
TEST(RequestPoolTest, EveryRequestEndsWithDoneWithSessionEvenWhenItRaises)
{
    std::atomic<int> handled { 0 };
    TRequestPool pool([&handled](EXTENSION_CONTROL_BLOCK&) -> DWORD {
        if (++handled % 2 == 0)
            throw std::runtime_error("one request fails");
        return HSE_STATUS_SUCCESS;
    });
    TFakeSession sessions[10];
    for (TFakeSession& session : sessions)
        ASSERT_TRUE(pool.Post(session.Ecb));
    // Shutdown comes before the counts are read, so no request is still running then. It must also
    // precede the end of the test, since sessions is destroyed before pool.
    EXPECT_TRUE(pool.Shutdown());
    EXPECT_EQ(handled, 10);
    for (TFakeSession& session : sessions)
        EXPECT_EQ(session.Done, 1);
    EXPECT_FALSE(pool.Post(sessions[0].Ecb)); // shut down
}

// Three throws show three forms of log line: an rtl exception with its class name and message, a
// standard exception with its text alone, and an int with just its type.
TEST(RequestPoolTest, ARequestThatRaisesPastItsHandlerIsLoggedWithWhatFailed)
{
    rtl::TLog::Enable(true);
    ::testing::internal::CaptureStderr();
    {
        std::atomic<int> handled { 0 };
        TRequestPool pool(
            [&handled](EXTENSION_CONTROL_BLOCK&) -> DWORD {
                switch (handled++) {
                case 0:
                    throw rtl::EConvertError("'x' is not a number");
                case 1:
                    throw std::logic_error("the disk is gone");
                default:
                    throw 42;
                }
            },
            1);
        TFakeSession sessions[3];
        for (TFakeSession& session : sessions)
            ASSERT_TRUE(pool.Post(session.Ecb));
        EXPECT_TRUE(pool.Shutdown());
    }
    // The inner block has ended here and the pool with it, so its log lines are written before the
    // capture is read.
    const std::string log = ::testing::internal::GetCapturedStderr();
    rtl::TLog::Enable(false);
    EXPECT_THAT(log,
        ::testing::HasSubstr(
            "Z webapp: a request failed on the request pool: EConvertError: 'x' is not a number\n"));
    EXPECT_THAT(
        log, ::testing::HasSubstr("Z webapp: a request failed on the request pool: the disk is gone\n"));
    EXPECT_THAT(log,
        ::testing::HasSubstr(
            "Z webapp: a request failed on the request pool with an exception of type int\n"));
}

// One request for each worker keeps them all busy, so Shutdown has running work to wait for.
TEST(RequestPoolTest, ShutdownWaitsForTheRequestsRunningOnItsWorkers)
{
    auto hold = std::make_shared<THold>();
    TRequestPool pool([hold](EXTENSION_CONTROL_BLOCK&) {
        hold->Wait();
        return HSE_STATUS_SUCCESS;
    });
    TFakeSession sessions[TRequestPool::DefaultThreadCount];
    for (TFakeSession& session : sessions)
        pool.Post(session.Ecb);
    // Without this wait Shutdown might begin while requests were still queued, which is a
    // different case.
    hold->WaitForWaiting(TRequestPool::DefaultThreadCount);

    std::atomic<bool> shutDown { false };
    // On its own thread, because Shutdown blocks until the Release below lets the handlers return.
    std::jthread stopper([&] { shutDown = pool.Shutdown(); });
    // Gives a Shutdown that did not wait the time to return and be noticed; a slow machine cannot
    // make the check fail wrongly.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(shutDown);
    hold->Release();
    stopper.join();
    EXPECT_TRUE(shutDown);
    for (TFakeSession& session : sessions)
        EXPECT_EQ(session.Done, 1);
}

TEST(RequestPoolTest, ShutdownGivesUpAfterItsTimeout)
{
    auto hold = std::make_shared<THold>();
    auto session = std::make_shared<TFakeSession>();
    // The handler holds shares of hold and session, not references: its worker is still blocked
    // when Shutdown gives up and may run on after the test's locals are gone.
    TRequestPool pool(
        [hold, session](EXTENSION_CONTROL_BLOCK&) {
            hold->Wait();
            return HSE_STATUS_SUCCESS;
        },
        2);
    pool.Post(session->Ecb);
    // The request must be running, not queued, when the 50 ms begin.
    hold->WaitForWaiting(1);
    EXPECT_FALSE(pool.Shutdown(50ms));
    hold->Release(); // the worker left behind finishes on its own
}

// A request left to be finished later holds no worker: more of them than there are workers are all
// taken, none is told done by its worker, and each is complete once its late response is finished,
// or dropped unfinished.
TEST(RequestPoolTest, APendingRequestIsCompletedByItsLateResponseNotByItsWorker)
{
    // Five more than there are workers: if a pending request kept its worker, the last five would
    // not be taken and the wait below would not end.
    constexpr std::size_t Count = TRequestPool::DefaultThreadCount + 5;
    std::mutex mutex;
    std::condition_variable taken;
    std::vector<std::unique_ptr<TLateResponse>> late;
    TRequestPool pool([&](EXTENSION_CONTROL_BLOCK& ecb) {
        // This response dies with the handler; the late one works on the control block, which
        // lives in sessions.
        TWebResponse response(ecb, true);
        auto finishing = response.FinishLater();
        // An empty body keeps SendResponse away from WriteClient, which is null in the fake block.
        finishing->Response().SetContent({});
        // Several workers may run this handler at once, so the shared vector is filled under the
        // mutex.
        const std::lock_guard lock(mutex);
        late.push_back(std::move(finishing));
        taken.notify_all();
        return HSE_STATUS_PENDING;
    });
    TFakeSession sessions[Count];
    for (TFakeSession& session : sessions)
        ASSERT_TRUE(pool.Post(session.Ecb));
    {
        std::unique_lock lock(mutex);
        taken.wait(lock, [&] { return late.size() == Count; });
    }
    for (TFakeSession& session : sessions)
        EXPECT_EQ(session.Done, 0);
    for (std::size_t i = 0; i < Count; ++i)
        if (i % 2 == 0)
            late[i]->Finish();
    // The vector is declared before sessions and would be destroyed after them, so the rest must
    // end here, while their control blocks still exist.
    late.clear(); // the others unfinished: they end as failed, but they end
    for (TFakeSession& session : sessions)
        EXPECT_EQ(session.Done, 1);
    EXPECT_TRUE(pool.Shutdown());
}

TEST(LateResponseTest, OnlyAPendingRequestsResponseCanBeFinishedLater)
{
    TFakeSession session;
    TWebResponse direct(session.Ecb);
    EXPECT_FALSE(direct.CanFinishLater());
    EXPECT_THROW(direct.FinishLater(), rtl::EInvalidOperation);
    TWebResponse pending(session.Ecb, true);
    EXPECT_TRUE(pending.CanFinishLater());
    auto late = pending.FinishLater();
    EXPECT_TRUE(pending.FinishingLater());
    // FinishLater has set FSent, so a second hand-over and a direct send are both refused.
    EXPECT_THROW(pending.FinishLater(), rtl::EInvalidOperation);
    EXPECT_THROW(pending.SendResponse(), rtl::EInvalidOperation);
    late->Finish();
    // Finishing twice must change nothing: Done stays at 1.
    late->Finish();
    EXPECT_EQ(session.Done, 1);
}
