/*
 * Limits how often failed handshakes are logged: Failed supplies the time and writes, while Line
 * decides under the lock and builds the text after releasing it.
 */
#include "platform/net/TTLSFailureLog.h"

#include "platform/rtl/TLog.h"

#include <utility>

namespace net {

namespace {

// The library's reasons are short already; anything longer is cut, so that a line stays a line.
constexpr std::size_t MaxReason = 120;

} // namespace

void TTLSFailureLog::Failed(const std::string& origin, const std::string& address, const std::string& reason)
{
    if (auto line = Line(origin, address, reason, TClock::now()))
        rtl::TLog::Write(rtl::TLog::TPriority::Warning, *line);
}

std::optional<std::string> TTLSFailureLog::Line(
    const std::string& origin, const std::string& address, const std::string& reason, TClock::time_point now)
{
    std::uint64_t heldBack = 0;
    {
        const std::lock_guard lock(FLock);
        // The first failure passes because FLast is still empty. A failure held back leaves FLast
        // alone, so a steady flood still gets a line each interval.
        if (FLast && now - *FLast < Interval) {
            ++FHeldBack;
            return std::nullopt;
        }
        FLast = now;
        // With failures at 0, 0.2, 0.5 and 1.0 seconds, the first and last are logged, and the
        // last reports 2 more.
        heldBack = std::exchange(FHeldBack, 0);
    }
    std::string line = origin;
    line += ": TLS handshake with ";
    line += address.empty() ? std::string("an unknown peer") : address;
    line += " failed: ";
    line += reason.substr(0, MaxReason);
    if (heldBack > 0) {
        line += " (";
        line += std::to_string(heldBack);
        line += heldBack == 1 ? " more failed handshake" : " more failed handshakes";
        line += " since the last line not logged)";
    }
    return line;
}

} // namespace net
