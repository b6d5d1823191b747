#include "touch/TConnectionPoint.h"

#include <algorithm>

namespace touch {

std::uint32_t TConnectionPoint::Advise(IUnknown* sink)
{
    RefPtr<_IManipulationEvents> events = QueryInterface<_IManipulationEvents>(sink);
    if (!events)
        return 0;
    do
        ++FLastCookie;
    while (FLastCookie == 0);
    FSinks.push_back({ FLastCookie, std::move(events) });
    return FLastCookie;
}

bool TConnectionPoint::Unadvise(std::uint32_t cookie)
{
    auto it = std::find_if(FSinks.begin(), FSinks.end(), [cookie](auto& c) { return c.Cookie == cookie; });
    if (cookie == 0 || it == FSinks.end())
        return false;
    // Release the sink only after the list is consistent again: the release may destroy the sink,
    // and its destructor may come back to this connection point.
    auto sink = std::move(it->Sink);
    FSinks.erase(it);
    return true;
}

std::uint32_t ConnectEvents(IUnknown* source, IUnknown* sink)
{
    auto* container = QueryInterface<IConnectionPointContainer>(source);
    if (!container || !sink)
        return 0;
    auto point = container->FindConnectionPoint(IID__IManipulationEvents);
    return point ? point->Advise(sink) : 0;
}

bool DisconnectEvents(IUnknown* source, std::uint32_t cookie)
{
    auto* container = QueryInterface<IConnectionPointContainer>(source);
    if (!container)
        return false;
    auto point = container->FindConnectionPoint(IID__IManipulationEvents);
    return point && point->Unadvise(cookie);
}

} // namespace touch
