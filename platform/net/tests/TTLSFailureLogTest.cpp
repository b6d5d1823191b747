#include "platform/net/TTLSFailureLog.h"

#include <gtest/gtest.h>

namespace net {
namespace {

using namespace std::chrono_literals;

// A flood of failures: the first is logged, the ones within the second after it are counted, and
// the first after the second says how many were held back; a quiet spell starts afresh.
TEST(TTLSFailureLogTest, OneLineASecondAndTheCountOfTheOnesHeldBack)
{
    struct TStep {
        std::chrono::milliseconds at;
        const char* address;
        std::optional<std::string> line;
    };
    const TStep steps[] {
        { 0ms, "10.0.0.1", "tcp: TLS handshake with 10.0.0.1 failed: wrong version number" },
        { 1ms, "10.0.0.2", std::nullopt },
        { 999ms, "10.0.0.3", std::nullopt },
        { 1000ms, "10.0.0.4",
            "tcp: TLS handshake with 10.0.0.4 failed: wrong version number (2 more failed handshakes "
            "since the last line not logged)" },
        { 1500ms, "10.0.0.5", std::nullopt },
        { 2100ms, "10.0.0.6",
            "tcp: TLS handshake with 10.0.0.6 failed: wrong version number (1 more failed handshake since "
            "the last line not logged)" },
        { 9000ms, "", "tcp: TLS handshake with an unknown peer failed: wrong version number" },
    };
    TTLSFailureLog log;
    const auto start = TTLSFailureLog::TClock::now();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.at.count());
        EXPECT_EQ(log.Line("tcp", step.address, "wrong version number", start + step.at), step.line);
    }
}

} // namespace
} // namespace net
