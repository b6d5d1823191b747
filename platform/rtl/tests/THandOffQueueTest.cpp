#include "platform/rtl/THandOffQueue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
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

} // namespace
