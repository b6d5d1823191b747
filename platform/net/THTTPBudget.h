#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace net {

// The memory a server lets its large request bodies and answers hold, all connections together
// (wordserver's byte budget). A body over SmallSize takes its length before it is read and is refused
// if it does not fit; an answer over SmallSize takes its size while it is on its way, fit or not.
class THTTPBudget {
public:
    static constexpr std::uint64_t SmallSize = 64 * 1024;

    virtual ~THTTPBudget() = default;
    // Nothing when the bytes were taken; otherwise what the client is told.
    virtual std::optional<std::string> TryTakeBody(std::uint64_t bytes) = 0;
    virtual void Take(std::uint64_t bytes) = 0;
    virtual void Give(std::uint64_t bytes) = 0;
};

} // namespace net
