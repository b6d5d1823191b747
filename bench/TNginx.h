#pragma once

#include "testkit/TChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace bench {

// nginx in the foreground on a free loopback port, with a configuration of its own in a scratch
// folder: every path answers 200 with the JSON that ReverseString gives for "abc". The peer of the
// HTTP benchmarks: the fastest answer an HTTP server can give.
class TNginx {
public:
    explicit TNginx(unsigned workers);
    ~TNginx();
    TNginx(const TNginx&) = delete;
    TNginx& operator=(const TNginx&) = delete;

    std::uint16_t Port() const { return FPort; }

    static std::uint16_t FreePort();
    // Whether something accepts connections on the port.
    static bool Accepts(std::uint16_t port);

private:
    std::uint16_t FPort;
    std::filesystem::path FDir;
    std::unique_ptr<testkit::TChildProcess> FProcess;
};

} // namespace bench
