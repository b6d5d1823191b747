#include "tools/soak/TServerProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace soak {

namespace {

std::runtime_error Failure(const std::string& name, const std::string& what)
{
    return std::runtime_error(name + ": " + what);
}

} // namespace

TServerProcess::TServerProcess(const std::string& name, std::vector<std::string> argv,
    const std::string& logPath, const std::vector<std::string>& portLines)
    : FName(name)
    , FLogPath(logPath)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        throw Failure(name, std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    const int rc = ::posix_spawn(&FPid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    FOutput = pipeFds[0];
    if (rc != 0)
        throw Failure(name, "cannot start " + argv[0] + ": " + std::strerror(rc));

    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FPorts.size() < portLines.size()) {
        pollfd p { FOutput, POLLIN, 0 };
        if (std::chrono::steady_clock::now() > deadline || ::poll(&p, 1, 1000) < 0)
            throw Failure(name, "did not name its ports; it printed: " + output);
        if (!p.revents)
            continue;
        char buffer[512];
        const auto n = ::read(FOutput, buffer, sizeof buffer);
        if (n <= 0)
            throw Failure(name, "ended before it named its ports; it printed: " + output);
        output.append(buffer, static_cast<std::size_t>(n));
        FPorts.clear();
        for (const auto& prefix : portLines) {
            const auto at = output.find(prefix);
            const auto end
                = at == std::string::npos ? at : output.find_first_not_of("0123456789", at + prefix.size());
            if (end == std::string::npos)
                break;
            FPorts.push_back(static_cast<std::uint16_t>(std::stoul(output.substr(at + prefix.size()))));
        }
    }
}

TServerProcess::~TServerProcess()
{
    if (FPid > 0)
        Stop(std::chrono::seconds(5));
    if (FOutput >= 0)
        ::close(FOutput);
}

TServerProcess::TStatus TServerProcess::Status() const
{
    TStatus status;
    std::ifstream file("/proc/" + std::to_string(FPid) + "/status");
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
    if (FPid <= 0)
        return -1;
    ::kill(FPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(FPid, &status, WNOHANG);
        if (done == FPid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, &status, 0);
            FPid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace soak
