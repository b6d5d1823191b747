#pragma once

#include "testkit/TChildProcess.h"

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace webhost::testing {

// A webhost process started for a test on a free port: the constructor waits for its first line,
// which names the port. Its errors go where the test's go unless the options say otherwise. The
// process is killed if the test ends without stopping it.
class THostProcess {
public:
    THostProcess(const std::string& program, const std::vector<std::string>& arguments);
    THostProcess(const std::string& program, const std::vector<std::string>& arguments,
        const testkit::TChildProcess::TOptions& options);

    unsigned short Port() const { return FPort; }
    pid_t Pid() const { return FProcess.Pid(); }
    // Sends the signal, reads the rest of the output and waits for the end (a minute at most, then
    // it is killed); the exit code, or 128 plus the signal that ended it.
    int Stop(int signal = SIGTERM);
    // Only sends the signal; Stop(0) then waits for the end.
    void Signal(int signal) { FProcess.Signal(signal); }
    // What the process printed after its first line, once it has stopped.
    std::string Output() const { return FProcess.Out().substr(FBannerSize); }
    // Its standard error so far, when the options gave it a pipe: the host's log.
    const std::string& Errors() const { return FProcess.Err(); }
    // Reads until the output or the log hold the text (ten seconds at most); false if they do not.
    bool WaitForLog(const std::string& text) { return FProcess.WaitForOutput(text); }

    // A copy of the program under another name, in a fresh folder of its own.
    static std::string CopyProgramAs(const std::string& program, const std::string& name);

private:
    testkit::TChildProcess FProcess;
    std::size_t FBannerSize = 0;
    unsigned short FPort = 0;
};

} // namespace webhost::testing
