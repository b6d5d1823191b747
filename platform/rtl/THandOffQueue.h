#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace rtl {

// A queue that hands items from the threads that produce them to threads that wait to take them.
// Waking a sleeping thread costs tens of microseconds on a virtual machine, which is more than the
// work of a small request, so a taker that finds the queue empty first spins for a short while: at
// most one taker at a time, and only right after it has finished an item, so an idle queue costs
// nothing. While it spins, an item pushed into the empty queue is left to it instead of waking a
// sleeper; any further item wakes one, the one that went to sleep last: its processor is the likeliest
// to be awake still, and its cache warm.
template<class T> class THandOffQueue {
public:
    static constexpr std::chrono::microseconds SpinTime { 200 };

    void Push(T item)
    {
        TSleeper* sleeper = nullptr;
        {
            const std::lock_guard lock(FMutex);
            const bool wasEmpty = FItems.empty();
            FItems.push_back(std::move(item));
            FSize.store(FItems.size(), std::memory_order_seq_cst);
            // A spinner that stops meanwhile looks at the queue under the lock before it sleeps.
            if (!(wasEmpty && FSpinning.load(std::memory_order_seq_cst)) && !FSleepers.empty()) {
                sleeper = FSleepers.back();
                FSleepers.pop_back();
            }
        }
        if (sleeper)
            sleeper->Wake.release();
    }

    // Waits for the next item.
    T Pop()
    {
        for (;;) {
            {
                std::unique_lock lock(FMutex);
                if (!FItems.empty())
                    return TakeLocked();
            }
            if (FSpinning.exchange(true, std::memory_order_seq_cst))
                break; // another taker spins
            const bool arrived = Spin();
            FSpinning.store(false, std::memory_order_seq_cst);
            if (!arrived)
                break;
        }
        TSleeper sleeper;
        for (;;) {
            {
                const std::lock_guard lock(FMutex);
                if (!FItems.empty())
                    return TakeLocked();
                FSleepers.push_back(&sleeper);
            }
            // Whoever takes the sleeper off the list releases it; the item may still go to another.
            sleeper.Wake.acquire();
        }
    }

private:
    struct TSleeper {
        std::binary_semaphore Wake { 0 };
    };

    bool Spin() const
    {
        const auto end = std::chrono::steady_clock::now() + SpinTime;
        do {
            for (int i = 0; i < 64; ++i) {
                if (FSize.load(std::memory_order_relaxed) > 0)
                    return true;
                Pause();
            }
        } while (std::chrono::steady_clock::now() < end);
        return FSize.load(std::memory_order_seq_cst) > 0;
    }

    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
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
