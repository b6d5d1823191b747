#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace soak {

// What the clients saw, counted from every client thread at once. Good clients count answers and
// errors; fault and bad clients count whether the server treated them as it should.
class TSoakStats {
public:
    std::atomic<std::uint64_t> OkCalls { 0 };
    std::atomic<std::uint64_t> Wrong { 0 };
    std::atomic<std::uint64_t> GoodErrors { 0 };
    std::atomic<std::uint64_t> Callbacks { 0 };
    std::atomic<std::uint64_t> FaultsDone { 0 };
    std::atomic<std::uint64_t> SilentCut { 0 }; // silent clients that the server timed out
    std::atomic<std::uint64_t> BadRefused { 0 }; // bad requests answered 4xx, then closed
    std::atomic<std::uint64_t> SlowCut { 0 }; // slow clients that the server cut off
    std::atomic<std::uint64_t> LargeCalls { 0 }; // large calls answered right
    std::atomic<std::uint64_t> DripCut { 0 }; // drip-fed frames that the server cut off
    std::atomic<std::uint64_t> TunnelCalls { 0 }; // good calls over the tunnel, of OkCalls
    std::atomic<std::uint64_t> TunnelSteps { 0 }; // good tunnel clients' steps with a new frame
    std::atomic<std::uint64_t> TunnelAskedAgain { 0 }; // steps asked again, each answered the same
    std::atomic<std::uint64_t> TunnelFreed { 0 }; // dying tunnel clients whose session the server ended

    // A good client's error or a fault that the server mishandled, with what happened: the first
    // few of each kind are printed in the report.
    void Problem(const std::string& what, bool goodClient);
    std::uint64_t Problems() const;
    std::string ProblemReport() const;

private:
    mutable std::mutex FLock;
    std::map<std::string, std::uint64_t> FProblems;
    std::uint64_t FTotal { 0 };
};

} // namespace soak
