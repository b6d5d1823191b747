#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace net {

// An HTTP server's access log in the Common Log Format, one line a request:
//   127.0.0.1 - - [31/Dec/2026:09:30:00 +0000] "GET /remoting/rest/... HTTP/1.1" 200 26
// written to a file (appended to) or, for "-", to standard output.
class TAccessLog {
public:
    struct TEntry {
        std::string_view remoteAddress;
        std::string_view method; // empty: the request could not be read, and "-" stands for its line
        std::string_view target;
        unsigned version { 11 }; // 10 or 11
        unsigned status { 0 };
        std::uint64_t bytes { 0 }; // the body sent
    };

    // Throws rtl::EOSError when the file cannot be opened.
    explicit TAccessLog(const std::string& path);
    ~TAccessLog();
    TAccessLog(const TAccessLog&) = delete;
    TAccessLog& operator=(const TAccessLog&) = delete;

    // Safe from any thread; never throws.
    void Write(const TEntry& entry) noexcept;
    // Opens the file again by its name, after logrotate moved it away; nothing for standard output.
    // False (and the old file kept) when it cannot be opened. Safe from any thread.
    bool Reopen() noexcept;

    static std::string Format(const TEntry& entry, std::chrono::system_clock::time_point when);

private:
    std::string FPath;
    std::FILE* FFile;
    bool FOwned;
    std::mutex FLock;
};

} // namespace net
