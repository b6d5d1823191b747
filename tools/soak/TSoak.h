#pragma once

#include <chrono>
#include <string>

namespace soak {

struct TSoakOptions {
    std::string wordserver;
    std::string webhost;
    std::string orvanel;
    std::string logDir { "." };
    std::chrono::seconds load { 30 };
    int maxCalls { 200 };
    unsigned tcpClients { 1000 };
    unsigned faultClients { 1000 };
    unsigned httpClients { 200 }; // on each of the two HTTP servers
    unsigned tunnelClients { 200 }; // good ones, on each server's HTTP tunnel
    unsigned tunnelFaultClients { 100 }; // dying ones, on each server's HTTP tunnel
    unsigned badClients { 4 }; // of each bad kind, on each HTTP server
    unsigned threads { 4 };
    std::size_t largeBytes { 60'000'000 }; // two TCP calls and one REST call of this size
    bool squeeze { true }; // run wordserver out of descriptors after the load
    std::chrono::seconds serverTimeout { 30 };
    bool sanitized { false }; // memory is not judged: the sanitizer keeps freed blocks on purpose
};

// One soak run: starts the servers, drives them with good, faulty and bad clients at once, waits
// for the servers to settle, stops them and reports. The result is the process exit status.
class TSoak {
public:
    explicit TSoak(TSoakOptions options);
    int Run();

private:
    TSoakOptions FOptions;
};

} // namespace soak
