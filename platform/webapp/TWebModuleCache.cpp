#include "platform/webapp/TWebModuleCache.h"

#include "platform/webapp/EWebException.h"

namespace webapp {

TWebModuleCache::TLease::TLease(TWebModuleCache& cache)
    : FCache(cache)
    , FModule(cache.TakeSlot())
{ }

TWebModuleCache::TLease::~TLease()
{
    FCache.Release(std::move(FModule));
}

TWebModuleCache::TWebModuleCache(TFactory factory, std::size_t maxConnections)
    : FFactory(std::move(factory))
    , FMaxConnections(maxConnections)
{ }

std::unique_ptr<TWebModuleCache::TLease> TWebModuleCache::Acquire()
{
    // The lease holds its slot from here on, so a factory that fails gives the slot back.
    auto lease = std::make_unique<TLease>(*this);
    if (!lease->FModule)
        // A new instance starts its components, which may take a while: not under the lock.
        lease->FModule = FFactory();
    return lease;
}

std::unique_ptr<TWebModule> TWebModuleCache::TakeSlot()
{
    const std::lock_guard lock(FMutex);
    if (FInUse >= FMaxConnections)
        throw EWebException("Maximum number of concurrent connections exceeded.  Please try again later");
    ++FInUse;
    if (FFree.empty())
        return nullptr;
    auto module = std::move(FFree.back());
    FFree.pop_back();
    return module;
}

void TWebModuleCache::Release(std::unique_ptr<TWebModule> module)
{
    const std::lock_guard lock(FMutex);
    --FInUse;
    if (module)
        FFree.push_back(std::move(module));
}

std::size_t TWebModuleCache::InUse() const
{
    const std::lock_guard lock(FMutex);
    return FInUse;
}

std::size_t TWebModuleCache::Cached() const
{
    const std::lock_guard lock(FMutex);
    return FFree.size();
}

} // namespace webapp
