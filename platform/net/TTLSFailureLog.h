#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace net {

// Failed TLS handshakes in the service log: a line with the peer's address and the library's reason,
// at most one a second, so that a flood of them (a scanner, plaintext clients, health checks that
// only connect) cannot fill the log; the ones held back meanwhile are counted in the next line. A
// server's TTLSPolicy holds the one for all its ports.
class TTLSFailureLog {
public:
    using TClock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds Interval { 1 };

    // Logs the failure, or counts it when a line went out less than a second ago. `origin` names
    // the server's side ("tcp", the HTTP service's log name).
    void Failed(const std::string& origin, const std::string& address, const std::string& reason);
    // Counts a failure at `now`: the line to write, or nothing when it is held back.
    std::optional<std::string> Line(const std::string& origin, const std::string& address,
        const std::string& reason, TClock::time_point now);

private:
    std::mutex FLock;
    std::optional<TClock::time_point> FLast; // when the last line went out
    std::uint64_t FHeldBack { 0 }; // failures since then
};

} // namespace net
