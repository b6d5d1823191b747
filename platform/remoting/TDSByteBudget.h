#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

namespace remoting {

// The server-wide budget for the bytes of large frames being read (with what their calls make of
// them) and of large answers being written, so that many clients sending or refusing to read large
// frames at once cannot take all the memory. Small frames are not counted: each connection holds
// at most one at a time. When the last large bytes are given back, the allocator hands its free
// memory back to the system (net::TAllocatorPolicy::Trim), so that the process returns to its idle
// size after a burst.
class TDSByteBudget {
public:
    // Frames up to this size are not counted.
    static constexpr std::size_t SmallFrameSize = 64 * 1024;

    explicit TDSByteBudget(std::size_t limit);

    void SetLimit(std::size_t limit) { FLimit = limit; }
    std::size_t Limit() const { return FLimit; }
    std::size_t Used() const { return FUsed; }

    // Takes the bytes if they fit; false if they would pass the limit.
    bool TryTake(std::size_t bytes);
    // What a client is told when TryTake refuses its `what` ("frame", "body") of this many bytes.
    std::string NoRoomFor(std::string_view what, std::size_t bytes) const;
    // Takes the bytes whether they fit or not: an answer already made must still go out.
    void Take(std::size_t bytes);
    void Give(std::size_t bytes);

    // Holds a large answer's bytes in the budget while it is on its way (a client that does not
    // read holds it), and gives them back however the write ends. Small answers hold nothing.
    class TAnswerHold {
    public:
        TAnswerHold(TDSByteBudget* budget, std::size_t bytes)
            : FBudget(bytes > SmallFrameSize ? budget : nullptr)
            , FBytes(bytes)
        {
            if (FBudget)
                FBudget->Take(FBytes);
        }
        ~TAnswerHold()
        {
            if (FBudget)
                FBudget->Give(FBytes);
        }
        TAnswerHold(const TAnswerHold&) = delete;
        TAnswerHold& operator=(const TAnswerHold&) = delete;

    private:
        TDSByteBudget* FBudget;
        std::size_t FBytes;
    };

private:
    std::atomic<std::size_t> FLimit;
    std::atomic<std::size_t> FUsed { 0 };
};

} // namespace remoting
