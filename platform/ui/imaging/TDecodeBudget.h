#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ui {

// The memory that pictures being decoded at the same time may hold between them. Programs decode
// their folders on all cores; a folder of huge progressive JPEGs (which keep every coefficient
// while they decode) would otherwise take the memory of all of them at once. A decode that would
// pass the budget waits until others have given theirs back; one that could never fit is refused.
class TDecodeBudget {
public:
    explicit TDecodeBudget(std::int64_t capacity);

    // The budget of this process: half of the machine's memory.
    static TDecodeBudget& Shared();

    std::int64_t Capacity() const { return FCapacity; }

    // Takes bytes from the budget, waiting while others hold too much of it; false, at once, if
    // bytes exceed the whole budget.
    bool Acquire(std::int64_t bytes);
    void Release(std::int64_t bytes);

    // Holds bytes of the budget for as long as it lives, if they could be had.
    class TReservation {
    public:
        TReservation(TDecodeBudget& budget, std::int64_t bytes)
            : FBudget(budget)
            , FBytes(bytes)
            , FHeld(budget.Acquire(bytes))
        { }
        ~TReservation()
        {
            if (FHeld)
                FBudget.Release(FBytes);
        }
        TReservation(const TReservation&) = delete;
        TReservation& operator=(const TReservation&) = delete;

        bool Held() const { return FHeld; }

    private:
        TDecodeBudget& FBudget;
        const std::int64_t FBytes;
        const bool FHeld;
    };

private:
    const std::int64_t FCapacity;
    std::mutex FMutex;
    std::condition_variable FReleased;
    std::int64_t FHeld = 0; // guarded by FMutex
};

} // namespace ui
