#pragma once

#include "tools/soak/TSoakContext.h"
#include "tools/soak/TTunnelLink.h"

#include <boost/asio/awaitable.hpp>

namespace soak {

// Clients of the HTTP tunnel, beside the TCP ones and written the same way.

// Opens a session and runs ReverseWordsInStream and ReverseString over it round after round, as the
// TCP client does, with every answer checked; now and then a step is asked again as if its answer
// had been lost. Some clients take a new connection for each request, as a proxy may. The session is
// ended at last, and must then be gone.
boost::asio::awaitable<void> GoodTunnelClient(TSoakContext& context, TTunnelTarget target, unsigned id);

// The ways a tunnel client dies in the middle of ReverseWordsInStream, after a few call-backs:
enum class TTunnelFault {
    Vanish, // reads a call-back and never answers it
    StopPolling, // sends its answer and leaves before reading what that step draws
    AskAgain, // asks a step again, sends a number out of order, then vanishes
    PartialStep, // sends half a step and resets the connection
    End, // ends the session while a call-back waits for its answer
};
inline constexpr int TunnelFaultKinds = 5;
const char* TunnelFaultName(TTunnelFault fault);

// Starts after `delay`, dies as told, and then checks that the server ended the session within its
// time for a call-back's answer (at once for End): a later step gets 404. Counted when it does.
boost::asio::awaitable<void> FaultTunnelClient(TSoakContext& context, TTunnelTarget target, unsigned id,
    TTunnelFault fault, std::chrono::milliseconds delay);

} // namespace soak
