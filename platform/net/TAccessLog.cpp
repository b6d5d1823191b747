#include "platform/net/TAccessLog.h"

#include "platform/rtl/Exception.h"

#include <cerrno>
#include <ctime>

namespace net {

namespace {

// Quotes and control characters of a client's request would break the line apart; they are escaped.
void AppendEscaped(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789abcdef";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\' || c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

} // namespace

TAccessLog::TAccessLog(const std::string& path)
    : FPath(path)
    , FFile(path == "-" ? stdout : std::fopen(path.c_str(), "ae"))
    , FOwned(path != "-")
{
    if (!FFile)
        throw rtl::EOSError("Cannot open the access log \"" + path + "\": " + rtl::OSError(errno).Message());
}

TAccessLog::~TAccessLog()
{
    if (FOwned)
        std::fclose(FFile);
    else
        std::fflush(FFile);
}

std::string TAccessLog::Format(const TEntry& entry, std::chrono::system_clock::time_point when)
{
    const auto seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char stamp[40];
    std::strftime(stamp, sizeof stamp, "[%d/%b/%Y:%H:%M:%S +0000]", &utc);
    std::string line;
    line.reserve(96 + entry.target.size());
    line.append(entry.remoteAddress.empty() ? "-" : entry.remoteAddress);
    line += " - - ";
    line += stamp;
    line += " \"";
    if (entry.method.empty()) {
        line += '-';
    } else {
        AppendEscaped(line, entry.method);
        line += ' ';
        AppendEscaped(line, entry.target);
        line += entry.version == 10 ? " HTTP/1.0" : " HTTP/1.1";
    }
    line += "\" " + std::to_string(entry.status) + ' ' + (entry.bytes ? std::to_string(entry.bytes) : "-")
        + '\n';
    return line;
}

bool TAccessLog::Reopen() noexcept
{
    if (!FOwned)
        return true;
    std::FILE* file = std::fopen(FPath.c_str(), "ae");
    if (!file)
        return false;
    std::lock_guard lock(FLock);
    std::fclose(FFile);
    FFile = file;
    return true;
}

void TAccessLog::Write(const TEntry& entry) noexcept
{
    try {
        const auto line = Format(entry, std::chrono::system_clock::now());
        std::lock_guard lock(FLock);
        std::fwrite(line.data(), 1, line.size(), FFile);
        std::fflush(FFile);
    } catch (...) {
        // Out of memory while logging: the line is lost, the request is not.
    }
}

} // namespace net
