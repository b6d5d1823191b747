#include "platform/webapp/TWebModuleCache.h"

#include "platform/webapp/EWebException.h"

namespace webapp {

TWebModuleCache::TLease::TLease(TWebModuleCache& cache, std::unique_ptr<TWebModule> module)
    : FCache(cache)
    , FModule(std::move(module))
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
    std::unique_ptr<TWebModule> module;
    {
        const std::lock_guard lock(FMutex);
        if (FInUse >= FMaxConnections)
            throw EWebException("Maximum number of concurrent connections exceeded.  Please try again later");
        ++FInUse;
        if (!FFree.empty()) {
            module = std::move(FFree.back());
            FFree.pop_back();
        }
    }
    if (!module) {
        // A new instance starts its components, which may take a while: not under the lock.
        try {
            module = FFactory();
        } catch (...) {
            const std::lock_guard lock(FMutex);
            --FInUse;
            throw;
        }
    }
    return std::make_unique<TLease>(*this, std::move(module));
}

void TWebModuleCache::Release(std::unique_ptr<TWebModule> module)
{
    const std::lock_guard lock(FMutex);
    --FInUse;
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
