#include "platform/rtl/TLog.h"

#include "platform/rtl/Exception.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
// The log file, when there is one (under gMutex); stderr otherwise.
std::string gPath;
std::FILE* gFile = nullptr;
// Whether stderr is the journal, worked out when the log is turned on.
bool gJournal = false;

// systemd's JOURNAL_STREAM is "<device>:<inode>" of the stream it connected to stderr. A child
// that inherited the variable but whose stderr was redirected elsewhere must not take it for the
// journal, so the numbers are checked against stderr itself.
bool StderrIsJournal()
{
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat status { };
    if (!stream || ::fstat(STDERR_FILENO, &status) != 0)
        return false;
    unsigned long long device = 0, inode = 0;
    char end = 0;
    if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &end) != 2)
        return false;
    return device == status.st_dev && inode == status.st_ino;
}

std::FILE* OpenForAppending(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "ae");
    if (!file)
        throw EOSError("Cannot open the log file \"" + path + "\": " + OSError(errno).Message());
    return file;
}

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
    {
        std::lock_guard lock(gMutex);
        gJournal = on && StderrIsJournal();
    }
    gEnabled.store(on, std::memory_order_relaxed);
}

void TLog::OpenFile(const std::string& path)
{
    std::FILE* file = OpenForAppending(path);
    std::lock_guard lock(gMutex);
    if (gFile)
        std::fclose(gFile);
    gFile = file;
    gPath = path;
}

bool TLog::Reopen()
{
    std::lock_guard lock(gMutex);
    if (!gFile)
        return true;
    try {
        std::FILE* file = OpenForAppending(gPath);
        std::fclose(gFile);
        gFile = file;
        return true;
    } catch (const EOSError&) {
        return false;
    }
}

bool TLog::Enabled()
{
    return gEnabled.load(std::memory_order_relaxed);
}

void TLog::Write(TPriority priority, std::string_view line)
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
        std::FILE* to = gFile ? gFile : stderr;
        // Appended piece by piece: GCC 12 misreads "<" + std::to_string(...) under -Werror=restrict.
        std::string out;
        if (gJournal && !gFile)
            out.append("<").append(std::to_string(static_cast<int>(priority))).append(">");
        else
            out.append(Timestamp(now)).append(" ");
        out.append(line);
        if (repeat.held > 0)
            out += " (" + std::to_string(repeat.held) + " more times)";
        out += '\n';
        repeat = { now, 0 };
        std::fwrite(out.data(), 1, out.size(), to);
        std::fflush(to);
    } catch (...) {
        // Out of memory while logging: the line is lost, the caller goes on.
    }
}

} // namespace rtl
