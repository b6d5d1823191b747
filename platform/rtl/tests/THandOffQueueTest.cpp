#include "platform/rtl/THandOffQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Producers push in bursts and in trickles, so that items meet a spinning taker, sleeping takers and
// none at all; every item must arrive exactly once and no taker may sleep through an item.
TEST(THandOffQueueTest, EveryItemReachesExactlyOneTakerWhateverTheTiming)
{
    struct TCase {
        int Producers, Takers, Items;
        std::chrono::microseconds Gap;
    };
    for (const TCase& c : { TCase { 4, 8, 20000, std::chrono::microseconds(0) },
             TCase { 1, 3, 300, std::chrono::microseconds(300) },
             TCase { 8, 1, 5000, std::chrono::microseconds(0) } }) {
        SCOPED_TRACE(c.Takers);
        rtl::THandOffQueue<int> queue; // 0 ends a taker
        std::atomic<long long> sum { 0 };
        std::atomic<int> count { 0 };
        std::vector<std::thread> takers;
        for (int t = 0; t < c.Takers; ++t)
            takers.emplace_back([&] {
                while (const int item = queue.Pop()) {
                    sum += item;
                    ++count;
                }
            });
        std::vector<std::thread> producers;
        for (int p = 0; p < c.Producers; ++p)
            producers.emplace_back([&] {
                for (int i = 1; i <= c.Items; ++i) {
                    queue.Push(i);
                    if (c.Gap.count() > 0)
                        std::this_thread::sleep_for(c.Gap);
                }
            });
        for (auto& producer : producers)
            producer.join();
        for (int t = 0; t < c.Takers; ++t)
            queue.Push(0);
        for (auto& taker : takers)
            taker.join();
        EXPECT_EQ(count, c.Producers * c.Items);
        EXPECT_EQ(sum, static_cast<long long>(c.Producers) * c.Items * (c.Items + 1) / 2);
    }
}

// Items that hold their takers until all of them are taken, pushed in a burst while a taker spins
// (a stream of quick items keeps one spinning): each must reach a taker of its own, or they wait
// for each other for ever.
TEST(THandOffQueueTest, ABurstPushedWhileATakerSpinsGetsAThreadForEachItem)
{
    constexpr int Takers = 6, Holding = 5, Quick = 1, Hold = 2, End = 0;
    rtl::THandOffQueue<int> queue;
    std::mutex mutex;
    std::condition_variable allHeld;
    int held = 0; // over all bursts: a burst is complete at the next multiple of Holding
    bool together = true;
    std::vector<std::thread> takers;
    for (int t = 0; t < Takers; ++t)
        takers.emplace_back([&] {
            for (int item; (item = queue.Pop()) != End;) {
                if (item != Hold)
                    continue;
                std::unique_lock lock(mutex);
                const int burstEnd = (++held + Holding - 1) / Holding * Holding;
                allHeld.notify_all();
                if (!allHeld.wait_for(lock, std::chrono::seconds(5), [&] { return held >= burstEnd; }))
                    together = false;
            }
        });
    for (int burst = 1; burst <= 20 && together; ++burst) {
        for (int i = 0; i < 2000; ++i)
            queue.Push(Quick);
        for (int i = 0; i < Holding; ++i)
            queue.Push(Hold);
        std::unique_lock lock(mutex);
        if (!allHeld.wait_for(lock, std::chrono::seconds(5), [&] { return held >= burst * Holding; }))
            together = false;
    }
    for (int t = 0; t < Takers; ++t)
        queue.Push(End);
    for (auto& taker : takers)
        taker.join();
    EXPECT_TRUE(together) << "items of a burst waited for a thread while others were free";
}

} // namespace
