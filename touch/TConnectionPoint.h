#pragma once

// The connections of a processor's _IManipulationEvents sinks. It lives inside its processor and
// shares the processor's reference count; every connection holds a reference to its sink.

#include "touch/ManipulationInterfaces.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace touch {

class TConnectionPoint final : public IConnectionPoint {
public:
    explicit TConnectionPoint(IUnknown& owner)
        : FOwner(owner)
    { }
    ~TConnectionPoint() override = default;
    TConnectionPoint(const TConnectionPoint&) = delete;
    TConnectionPoint& operator=(const TConnectionPoint&) = delete;

    std::uint32_t AddRef() override { return FOwner.AddRef(); }
    std::uint32_t Release() override { return FOwner.Release(); }

    std::uint32_t Advise(IUnknown* sink) override;
    bool Unadvise(std::uint32_t cookie) override;

    std::size_t ConnectionCount() const { return FSinks.size(); }

    // Calls raise(sink) for every sink connected at the moment of the call, in connection order.
    // Sinks may connect or disconnect from inside their handlers; the owner and the sinks stay alive
    // until every handler has returned.
    template<class Raise> void RaiseEvent(Raise raise)
    {
        if (FSinks.empty())
            return;
        RefPtr<IUnknown> keepOwner(&FOwner);
        if (FSinks.size() == 1) {
            RefPtr<_IManipulationEvents> sink = FSinks.front().Sink;
            raise(*sink);
            return;
        }
        std::vector<RefPtr<_IManipulationEvents>> sinks;
        sinks.reserve(FSinks.size());
        for (auto& connection : FSinks)
            sinks.push_back(connection.Sink);
        for (auto& sink : sinks)
            raise(*sink);
    }

private:
    struct Connection {
        std::uint32_t Cookie;
        RefPtr<_IManipulationEvents> Sink;
    };

    IUnknown& FOwner;
    std::uint32_t FLastCookie = 0;
    std::vector<Connection> FSinks;
};

// Connects sink to the _IManipulationEvents connection point of source, as a caller of the
// processors does it: ask source for its connection-point container, find the point, advise.
// Answers the cookie, or 0 if any step fails.
std::uint32_t ConnectEvents(IUnknown* source, IUnknown* sink);
// Ends the connection of the cookie on source; false if there was none.
bool DisconnectEvents(IUnknown* source, std::uint32_t cookie);

} // namespace touch
