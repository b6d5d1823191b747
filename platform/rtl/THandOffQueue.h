#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

namespace rtl {

// A queue that hands items from the threads that produce them to threads that wait to take them.
// Waking a sleeping thread costs tens of microseconds on a virtual machine, more than the work of a
// small request, and a wake-up that finds nothing to do costs as much again; so a taker that finds
// the queue empty first spins for a short while, yielding the processor as it goes, and a push
// wakes a sleeper only when no taker spins: the spinner takes the item. At most one taker spins at
// a time, so an idle queue costs nothing and a busy machine loses little. A taker that takes an
// item and leaves more behind wakes a sleeper for them, so that a spinner the machine does not run
// at the moment holds up one item at most, and a burst of items gets a thread for each. The
// sleeper woken is the one that went to sleep last (its processor is the likeliest to be awake,
// its cache warm).
template<class T> class THandOffQueue {
public:
    static constexpr std::chrono::microseconds SpinTime { 200 };

    void Push(T item)
    {
        TSleeper* sleeper = nullptr;
        {
            const std::lock_guard lock(FMutex);
            FItems.push_back(std::move(item));
            FSize.store(FItems.size(), std::memory_order_seq_cst);
            // A spinner checks the queue once more under the lock before it sleeps, so an item it
            // is not woken for here is never left behind.
            if (!FSpinning.load(std::memory_order_seq_cst))
                sleeper = TakeSleeperLocked();
        }
        if (sleeper)
            sleeper->Wake.release();
    }

    // Waits for the next item.
    T Pop()
    {
        for (;;) {
            if (auto item = TryTake())
                return std::move(*item);
            if (FSpinning.exchange(true, std::memory_order_seq_cst))
                break; // another taker spins
            const bool arrived = Spin();
            FSpinning.store(false, std::memory_order_seq_cst);
            if (!arrived)
                break;
        }
        TSleeper sleeper;
        for (;;) {
            if (auto item = TryTake(&sleeper))
                return std::move(*item);
            // Whoever takes the sleeper off the list releases it; the item may still go to another.
            sleeper.Wake.acquire();
        }
    }

private:
    struct TSleeper {
        std::binary_semaphore Wake { 0 };
    };

    // Spins by yielding the processor: on an idle machine that returns at once, on a busy one it lets
    // the threads that have work run first, the ones that would hand this queue its next item among
    // them.
    bool Spin() const
    {
        const auto end = std::chrono::steady_clock::now() + SpinTime;
        do {
            if (FSize.load(std::memory_order_seq_cst) > 0)
                return true;
            std::this_thread::yield();
        } while (std::chrono::steady_clock::now() < end);
        return FSize.load(std::memory_order_seq_cst) > 0;
    }

    // The first item, if there is one; with more left behind, a sleeper is woken for them, so that
    // items pushed while a taker spun get as many threads as they need, one waking the next. With no
    // item, `sleeper` joins the sleepers.
    std::optional<T> TryTake(TSleeper* sleeper = nullptr)
    {
        TSleeper* next = nullptr;
        std::optional<T> item;
        {
            const std::lock_guard lock(FMutex);
            if (FItems.empty()) {
                if (sleeper)
                    FSleepers.push_back(sleeper);
                return std::nullopt;
            }
            item.emplace(TakeLocked());
            if (!FItems.empty())
                next = TakeSleeperLocked();
        }
        if (next)
            next->Wake.release();
        return item;
    }

    TSleeper* TakeSleeperLocked()
    {
        if (FSleepers.empty())
            return nullptr;
        TSleeper* sleeper = FSleepers.back();
        FSleepers.pop_back();
        return sleeper;
    }

    T TakeLocked()
    {
        T item = std::move(FItems.front());
        FItems.pop_front();
        FSize.store(FItems.size(), std::memory_order_seq_cst);
        return item;
    }

    std::mutex FMutex;
    std::deque<T> FItems;
    std::vector<TSleeper*> FSleepers; // the last to sleep is woken first
    std::atomic<std::size_t> FSize { 0 };
    std::atomic<bool> FSpinning { false };
};

} // namespace rtl
