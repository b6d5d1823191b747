#pragma once

#include "platform/webapp/TWebModule.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace webapp {

// The instances of the application's web module. A request takes a finished instance from the
// cache or, if none is free, has a new one made; at most MaxConnections are in use at a time.
// Instances live in the cache until the cache goes.
class TWebModuleCache {
public:
    using TFactory = std::function<std::unique_ptr<TWebModule>()>;
    static constexpr std::size_t DefaultMaxConnections = 32;

    // One of the MaxConnections slots, from its making on: gives the slot and its module (if it got
    // one) back to the cache when it goes, whatever happened to the request.
    class TLease {
    public:
        // Takes a slot and a cached module, if there is one; throws when no slot is free.
        explicit TLease(TWebModuleCache& cache);
        ~TLease();
        TLease(TLease&&) = delete;
        TWebModule& operator*() const { return *FModule; }
        TWebModule* operator->() const { return FModule.get(); }

    private:
        friend class TWebModuleCache;

        TWebModuleCache& FCache;
        std::unique_ptr<TWebModule> FModule;
    };

    explicit TWebModuleCache(TFactory factory, std::size_t maxConnections = DefaultMaxConnections);

    // Throws EWebException when MaxConnections instances are already in use.
    std::unique_ptr<TLease> Acquire();

    std::size_t InUse() const;
    std::size_t Cached() const;

private:
    std::unique_ptr<TWebModule> TakeSlot();
    void Release(std::unique_ptr<TWebModule> module);

    TFactory FFactory;
    const std::size_t FMaxConnections;
    mutable std::mutex FMutex;
    std::vector<std::unique_ptr<TWebModule>> FFree;
    std::size_t FInUse = 0;
};

} // namespace webapp
