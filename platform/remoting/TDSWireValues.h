#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSValue.h"

#include <string>

namespace remoting {

// The server's values as the frames carry them, and back.
class TDSWireValues {
public:
    // An argument of a Call frame as the method takes it. A call-back argument comes back with no
    // call-back: the connection that carries the call provides it.
    static TDSValue FromWire(const protocol::TValue& value);
    // The Result frame of a method's result, written straight from it; the result is freed as soon
    // as the frame holds it, so that a large result is held twice at most.
    static std::string ResultFrame(TDSValue result);
};

} // namespace remoting
