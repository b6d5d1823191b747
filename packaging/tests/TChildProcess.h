#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace packaging::test {

// A program run as a child process with its standard output and error on pipes, standard input on
// /dev/null, and the environment changed as given ("NAME=value" sets, "NAME" alone removes).
// Killed if still running when the object goes.
class TChildProcess {
public:
    TChildProcess(const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& environment = {});
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // Reads until the output holds the text, the streams close or the wait is over.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds wait = std::chrono::seconds(10));
    void Signal(int signal);
    // Reads the rest of the output; the exit code, 128 + the signal that ended it, or -1 if it still
    // runs after the wait.
    int WaitForExit(std::chrono::milliseconds wait = std::chrono::seconds(20));

    const std::string& Out() const { return FOut; }
    const std::string& Err() const { return FErr; }

private:
    // The streams that had something (0 when the wait ran out), or -1 when both are closed.
    int ReadSome(int timeoutMs);

    pid_t FPid { -1 };
    int FOutFd { -1 };
    int FErrFd { -1 };
    std::string FOut, FErr;
};

} // namespace packaging::test
