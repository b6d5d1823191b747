#pragma once

#include "tools/soak/TSoakContext.h"

#include <boost/asio/awaitable.hpp>

namespace soak {

// Clients of wordserver's TCP transport, written as coroutines on a few threads so that thousands of
// connections need no thread each.

// Runs ReverseWordsInStream over a text of its own, answering the call-backs (sometimes stopping the
// run), then ReverseString, round after round, checking every answer against the local reference.
boost::asio::awaitable<void> GoodRemotingClient(TSoakContext& context, unsigned id);

// The ways a fault client leaves the server in the middle of a call-back.
enum class TFault { Close, Reset, HalfFrameClose, HalfFrameSilent, Silent };
inline constexpr int FaultKinds = 5;
const char* FaultName(TFault fault);

// Starts ReverseWordsInStream after `delay`, answers a few call-backs and then fails as told. The
// silent kinds wait for the server to cut them off and count it when it does in time.
boost::asio::awaitable<void> FaultRemotingClient(
    TSoakContext& context, unsigned id, TFault fault, std::chrono::milliseconds delay);

// After `delay`, one ReverseString call of `size` bytes of random letters, the answer checked.
boost::asio::awaitable<void> LargeRemotingClient(
    TSoakContext& context, unsigned id, std::size_t size, std::chrono::milliseconds delay);

// Clients that drip a frame, a byte every half second, never silent for long: the server must cut
// them off within its read timeout of the frame's first byte and serve nothing.
enum class TDrip { Request, Answer };
inline constexpr int DripKinds = 2;
const char* DripName(TDrip kind);
boost::asio::awaitable<void> DripRemotingClient(
    TSoakContext& context, TDrip kind, std::chrono::milliseconds delay);

} // namespace soak
