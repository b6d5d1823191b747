/*
 * Runs a server as a child process: the constructor starts it and reads its output until the ports
 * are known, Status samples /proc while it runs, and Stop ends it. The ports are stored before the
 * constructor returns, so Port can be used at once.
 */
#include "tools/soak/TServerProcess.h"

#include <csignal>
#include <fstream>
#include <stdexcept>

namespace soak {

namespace {

std::runtime_error Failure(const std::string& name, const std::string& what)
{
    return std::runtime_error(name + ": " + what);
}

testkit::TChildProcess::TOptions ErrorsTo(const std::string& logPath)
{
    testkit::TChildProcess::TOptions options;
    options.errors = testkit::TChildProcess::TErrors::File;
    options.errorFile = logPath;
    return options;
}

// The port after each prefix, as far as the output names them all in full.
std::vector<std::uint16_t> PortsIn(const std::string& output, const std::vector<std::string>& portLines)
{
    std::vector<std::uint16_t> ports;
    for (const auto& prefix : portLines) {
        const auto at = output.find(prefix);
        const auto end
            = at == std::string::npos ? at : output.find_first_not_of("0123456789", at + prefix.size());
        // The number must be followed by another character: "port 40" may be the first part of
        // "port 4012". Stopping at the first gap keeps each port at the index of its prefix.
        if (end == std::string::npos)
            break;
        ports.push_back(static_cast<std::uint16_t>(std::stoul(output.substr(at + prefix.size()))));
    }
    return ports;
}

} // namespace

TServerProcess::TServerProcess(const std::string& name, std::vector<std::string> argv,
    const std::string& logPath, const std::vector<std::string>& portLines)
    : FName(name)
    , FLogPath(logPath)
    , FProcess(argv.at(0), std::vector<std::string>(argv.begin() + 1, argv.end()), ErrorsTo(logPath))
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The 60 seconds are for all lines together, as each read gets what is left. If this throws,
    // ~TServerProcess does not run and the child is left to the destructor of FProcess.
    while ((FPorts = PortsIn(FProcess.Out(), portLines)).size() < portLines.size()) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            throw Failure(name, "did not name its ports; it printed: " + FProcess.Out());
        FProcess.ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(left));
        if (FProcess.WaitForExit(std::chrono::milliseconds(0)) != -1)
            throw Failure(name, "ended before it named its ports; it printed: " + FProcess.Out());
    }
}

TServerProcess::~TServerProcess()
{
    Stop(std::chrono::seconds(5));
}

TServerProcess::TStatus TServerProcess::Status() const
{
    TStatus status;
    // The kernel gives the sizes in kB, so 51200 becomes 50 MB. If the file cannot be opened, all
    // values stay 0.
    std::ifstream file("/proc/" + std::to_string(FProcess.Pid()) + "/status");
    std::string key;
    while (file >> key) {
        if (key == "VmRSS:")
            file >> status.rssMB, status.rssMB /= 1024;
        else if (key == "VmHWM:")
            file >> status.hwmMB, status.hwmMB /= 1024;
        else if (key == "Threads:")
            file >> status.threads;
        file.ignore(1 << 20, '\n');
    }
    return status;
}

int TServerProcess::Stop(std::chrono::seconds patience)
{
    if (FProcess.Pid() <= 0)
        return -1;
    FProcess.Signal(SIGTERM);
    const int code = FProcess.WaitForExit(patience);
    if (code == -1)
        FProcess.Kill();
    // By convention a status of 128 or more stands for death by a signal, so it becomes -1 just
    // like a timeout.
    return code >= 0 && code < 128 ? code : -1;
}

} // namespace soak
