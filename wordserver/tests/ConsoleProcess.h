#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace wordserver::test {

// The real wordserver program in a child process, on a pseudo-terminal or with its standard input
// from /dev/null and its output and errors on a pipe. Killed if still running when the object goes.
class ConsoleProcess {
public:
    // Background: on a terminal whose foreground is another process group, as `wordserver &` from
    // an interactive shell; the terminal has "stty tostop" set, and signals reach the server.
    enum class TInput { Terminal, DevNull, Background };

    // A softLimit other than 0 becomes the program's soft limit on open descriptors, and its hard limit
    // too unless softOnly.
    ConsoleProcess(
        TInput input, const std::vector<std::string>& args, unsigned softLimit = 0, bool softOnly = false);
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    // The output so far with carriage returns dropped, after waiting up to five seconds for text.
    std::string ReadUntil(const std::string& text);
    void Send(const std::string& keys);
    void Signal(int signal);
    // The exit code, or -1 if the process is still running after the wait.
    int WaitForExit(std::chrono::milliseconds wait = std::chrono::seconds(10));
    int Terminal() const { return FFd; }

private:
    pid_t FPid { -1 };
    int FFd { -1 }; // the terminal's master side, or the read end of the output pipe
    std::string FOutput;
};

} // namespace wordserver::test
