#include "platform/rtl/TLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rtl {

namespace {

using Clock = std::chrono::system_clock;
constexpr auto RepeatWindow = std::chrono::seconds(10);
constexpr std::size_t RememberedLines = 256;

struct TRepeat {
    Clock::time_point lastWritten;
    unsigned held = 0;
};

std::atomic<bool> gEnabled { false };
std::mutex gMutex;
std::unordered_map<std::string, TRepeat> gRepeats;

std::string Timestamp(Clock::time_point now)
{
    const auto seconds = Clock::to_time_t(now);
    const auto millis
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[40];
    const auto length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03dZ", static_cast<int>(millis));
    return text;
}

} // namespace

void TLog::Enable(bool on)
{
    gEnabled.store(on, std::memory_order_relaxed);
}

bool TLog::Enabled()
{
    return gEnabled.load(std::memory_order_relaxed);
}

void TLog::Write(std::string_view line)
{
    if (!Enabled())
        return;
    try {
        const auto now = Clock::now();
        std::lock_guard lock(gMutex);
        if (gRepeats.size() > RememberedLines)
            gRepeats.clear();
        auto& repeat = gRepeats[std::string(line)];
        if (repeat.lastWritten != Clock::time_point {} && now - repeat.lastWritten < RepeatWindow) {
            ++repeat.held;
            return;
        }
        std::string out = Timestamp(now) + ' ';
        out.append(line);
        if (repeat.held > 0)
            out += " (" + std::to_string(repeat.held) + " more times)";
        out += '\n';
        repeat = { now, 0 };
        std::fwrite(out.data(), 1, out.size(), stderr);
    } catch (...) {
        // Out of memory while logging: the line is lost, the caller goes on.
    }
}

} // namespace rtl
