#pragma once

// Implements the reference count of the interfaces it derives from: the object starts with no
// references and deletes itself when the last one is released.

#include <atomic>
#include <cstdint>

namespace com {

template<class... Interfaces> class TRefCounted : public Interfaces... {
public:
    std::uint32_t AddRef() override { return ++FRefCount; }

    std::uint32_t Release() override
    {
        auto count = --FRefCount;
        if (count == 0)
            delete this;
        return count;
    }

    std::uint32_t RefCount() const { return FRefCount; }

private:
    std::atomic<std::uint32_t> FRefCount { 0 };
};

} // namespace com
