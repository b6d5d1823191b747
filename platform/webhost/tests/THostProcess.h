#pragma once

#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace webhost::testing {

// A webhost process started for a test on a free port: the constructor waits for its first line,
// which names the port. The process is killed if the test ends without stopping it.
class THostProcess {
public:
    THostProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~THostProcess();
    THostProcess(const THostProcess&) = delete;
    THostProcess& operator=(const THostProcess&) = delete;

    unsigned short Port() const { return FPort; }
    pid_t Pid() const { return FPid; }
    // Sends the signal, reads the rest of the output and waits for the end; the exit code, or 128 plus
    // the signal that ended it.
    int Stop(int signal = SIGTERM);
    // Only sends the signal; Stop(0) then waits for the end.
    void Signal(int signal);
    // What the process printed after its first line, once it has stopped.
    const std::string& Output() const { return FOutput; }

    // A copy of the program under another name, in a fresh folder of its own.
    static std::string CopyProgramAs(const std::string& program, const std::string& name);

private:
    std::string ReadLine();

    pid_t FPid = -1;
    int FOut = -1;
    unsigned short FPort = 0;
    std::string FPending, FOutput;
};

} // namespace webhost::testing
