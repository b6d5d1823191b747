#pragma once

// The connections of an object's EventSink event interface. It lives inside its object and shares the
// object's reference count; every connection holds a reference to its sink.

#include "platform/com/IConnectionPoint.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace com {

template<class EventSink> class TConnectionPoint final : public IConnectionPoint {
public:
    explicit TConnectionPoint(IUnknown& owner)
        : FOwner(owner)
    { }
    ~TConnectionPoint() override = default;
    TConnectionPoint(const TConnectionPoint&) = delete;
    TConnectionPoint& operator=(const TConnectionPoint&) = delete;

    std::uint32_t AddRef() override { return FOwner.AddRef(); }
    std::uint32_t Release() override { return FOwner.Release(); }

    std::uint32_t Advise(IUnknown* sink) override
    {
        RefPtr<EventSink> events(QueryInterface<EventSink>(sink));
        if (!events)
            return 0;
        do
            ++FLastCookie;
        while (FLastCookie == 0);
        FSinks.push_back({ FLastCookie, std::move(events) });
        return FLastCookie;
    }

    bool Unadvise(std::uint32_t cookie) override
    {
        auto it
            = std::find_if(FSinks.begin(), FSinks.end(), [cookie](auto& c) { return c.Cookie == cookie; });
        if (cookie == 0 || it == FSinks.end())
            return false;
        // Release the sink only after the list is consistent again: the release may destroy the
        // sink, and its destructor may come back to this connection point.
        auto sink = std::move(it->Sink);
        FSinks.erase(it);
        return true;
    }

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
            RefPtr<EventSink> sink = FSinks.front().Sink;
            raise(*sink);
            return;
        }
        std::vector<RefPtr<EventSink>> sinks;
        sinks.reserve(FSinks.size());
        for (auto& connection : FSinks)
            sinks.push_back(connection.Sink);
        for (auto& sink : sinks)
            raise(*sink);
    }

private:
    struct Connection {
        std::uint32_t Cookie;
        RefPtr<EventSink> Sink;
    };

    IUnknown& FOwner;
    std::uint32_t FLastCookie = 0;
    std::vector<Connection> FSinks;
};

} // namespace com
