#include "platform/com/IConnectionPoint.h"

namespace com {

std::uint32_t ConnectEvents(IUnknown* source, const IID& iid, IUnknown* sink)
{
    auto* container = QueryInterface<IConnectionPointContainer>(source);
    if (!container || !sink)
        return 0;
    auto point = container->FindConnectionPoint(iid);
    return point ? point->Advise(sink) : 0;
}

bool DisconnectEvents(IUnknown* source, const IID& iid, std::uint32_t cookie)
{
    auto* container = QueryInterface<IConnectionPointContainer>(source);
    if (!container)
        return false;
    auto point = container->FindConnectionPoint(iid);
    return point && point->Unadvise(cookie);
}

} // namespace com
