#pragma once

#include "testkit/TChildProcess.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace soak {

// A server program started for the soak: its output is read until it names its ports, its standard
// error goes to a log file, and its memory and threads are read from /proc while it runs.
class TServerProcess {
public:
    struct TStatus {
        double rssMB { 0 };
        double hwmMB { 0 }; // the peak resident size so far
        int threads { 0 };
    };

    // Starts the program (argv[0]) and waits until every line in `portLines` has been printed; each
    // such line is a prefix followed by the port number. Throws if the program ends or stays silent.
    TServerProcess(const std::string& name, std::vector<std::string> argv, const std::string& logPath,
        const std::vector<std::string>& portLines);
    ~TServerProcess();
    TServerProcess(const TServerProcess&) = delete;
    TServerProcess& operator=(const TServerProcess&) = delete;

    std::uint16_t Port(std::size_t index) const { return FPorts.at(index); }
    pid_t Pid() const { return FProcess.Pid(); }
    TStatus Status() const;

    // Asks the program to stop (SIGTERM) and waits for it; its exit status, or -1 if it had to be
    // killed or died of a signal.
    int Stop(std::chrono::seconds patience);
    const std::string& Name() const { return FName; }
    const std::string& LogPath() const { return FLogPath; }

private:
    std::string FName;
    std::string FLogPath;
    testkit::TChildProcess FProcess;
    std::vector<std::uint16_t> FPorts;
};

} // namespace soak
