/*
 * Stores the records of touch messages in one table for the whole process and hands out numbers as
 * handles to them. A handle comes from storing records, can be read repeatedly, and stops working
 * once it is closed. Lookups and copies run under the table's mutex, so a close on another thread
 * cannot free records in the middle of a copy.
 */
#include "touch/TouchInput.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace touch {

namespace {

// Handles are process-wide, like the system's: any thread may read a message it was handed.
class HandleTable {
public:
    static HandleTable& Instance()
    {
        static HandleTable table;
        return table;
    }

    HTOUCHINPUT Add(std::vector<TOUCHINPUT> inputs)
    {
        std::lock_guard lock(FMutex);
        // The counter can wrap: after 0xFFFFFFFF it yields 0, which is no valid handle, and then
        // 1, which may still be open. Both are skipped.
        do
            ++FLast;
        while (FLast == 0 || FOpen.contains(FLast));
        FOpen.emplace(FLast, std::move(inputs));
        return HTOUCHINPUT { FLast };
    }

    bool Copy(HTOUCHINPUT handle, unsigned count, TOUCHINPUT* out)
    {
        std::lock_guard lock(FMutex);
        auto it = FOpen.find(static_cast<std::uint32_t>(handle));
        if (it == FOpen.end())
            return false;
        // Asking for 10 records where 2 are stored copies 2 and still succeeds.
        auto n = std::min<std::size_t>(count, it->second.size());
        std::copy_n(it->second.begin(), n, out);
        return true;
    }

    bool Remove(HTOUCHINPUT handle)
    {
        std::lock_guard lock(FMutex);
        return FOpen.erase(static_cast<std::uint32_t>(handle)) == 1;
    }

    bool Contains(HTOUCHINPUT handle)
    {
        std::lock_guard lock(FMutex);
        return FOpen.contains(static_cast<std::uint32_t>(handle));
    }

private:
    std::mutex FMutex;
    std::uint32_t FLast = 0;
    std::unordered_map<std::uint32_t, std::vector<TOUCHINPUT>> FOpen;
};

} // namespace

HTOUCHINPUT CreateTouchInputHandle(std::vector<TOUCHINPUT> inputs)
{
    return HandleTable::Instance().Add(std::move(inputs));
}

bool GetTouchInputInfo(HTOUCHINPUT handle, unsigned count, TOUCHINPUT* inputs, int cbSize)
{
    // With a count of 0 the buffer may be null, and the result only tells whether the handle is
    // open.
    if (cbSize != static_cast<int>(sizeof(TOUCHINPUT)) || (count > 0 && inputs == nullptr))
        return false;
    return HandleTable::Instance().Copy(handle, count, inputs);
}

bool CloseTouchInputHandle(HTOUCHINPUT handle)
{
    return HandleTable::Instance().Remove(handle);
}

bool IsTouchInputHandleOpen(HTOUCHINPUT handle)
{
    return HandleTable::Instance().Contains(handle);
}

} // namespace touch
