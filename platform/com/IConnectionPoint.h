#pragma once

// The connection points of an object's outgoing (event) interfaces, found through its container.

#include "platform/com/Guid.h"
#include "platform/com/IUnknown.h"
#include "platform/com/RefPtr.h"

#include <cstdint>

namespace com {

// One event interface's connections. Each connection holds a reference to its sink.
class IConnectionPoint : public IUnknown {
public:
    // Connects a sink that implements the point's event interface; answers its cookie, or 0 if refused.
    virtual std::uint32_t Advise(IUnknown* sink) = 0;
    // Ends the connection of the cookie and releases its sink; false if there is no such connection.
    virtual bool Unadvise(std::uint32_t cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    // The connection point of the event interface iid, or nothing.
    virtual RefPtr<IConnectionPoint> FindConnectionPoint(const IID& iid) = 0;
};

// Connects sink to the connection point for iid of source, as a client does it: ask source for its
// connection-point container, find the point, advise. Answers the cookie, or 0 if any step fails.
std::uint32_t ConnectEvents(IUnknown* source, const IID& iid, IUnknown* sink);
// Ends the connection of the cookie on the point for iid of source; false if there was none.
bool DisconnectEvents(IUnknown* source, const IID& iid, std::uint32_t cookie);

} // namespace com
