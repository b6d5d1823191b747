#pragma once

#include "tools/soak/TSoakContext.h"

#include <boost/asio/awaitable.hpp>

namespace soak {

// HTTP clients of wordserver's REST service and of webhost + Orvanel.

// Calls ReverseString and TransformString through the REST mapping on one keep-alive connection,
// round after round, and on webhost also asks for the default page; every answer is checked.
boost::asio::awaitable<void> GoodHttpClient(
    TSoakContext& context, unsigned id, boost::asio::ip::tcp::endpoint server, bool webhost);

// Misbehaving clients. The slow ones send their request a byte a second and must be cut off by the
// server's read timeout; the others send a request that must get a 4xx and a closed connection.
enum class TBadHttp {
    SlowHeader,
    SlowBody,
    HugeHeader,
    BadMethod,
    BadEscape,
    LongPath,
    InvalidUtf8Reverse, // a POST body with a JSON string that is not UTF-8
    InvalidUtf8Transform,
};
inline constexpr int BadHttpKinds = 8;
inline constexpr int SlowHttpKinds = 2; // the first two
const char* BadHttpName(TBadHttp kind);

boost::asio::awaitable<void> BadHttpClient(TSoakContext& context, boost::asio::ip::tcp::endpoint server,
    TBadHttp kind, std::chrono::milliseconds delay);

// After `delay`, one ReverseString POST of `size` bytes of random letters, the answer checked.
boost::asio::awaitable<void> LargeHttpClient(TSoakContext& context, unsigned id,
    boost::asio::ip::tcp::endpoint server, std::size_t size, std::chrono::milliseconds delay);

} // namespace soak
