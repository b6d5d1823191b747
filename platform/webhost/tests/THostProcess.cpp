#include "platform/webhost/tests/THostProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace webhost::testing {

THostProcess::THostProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    FPid = fork();
    if (FPid == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv { const_cast<char*>(program.c_str()) };
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    FOut = pipeEnds[0];
    const std::string line = ReadLine();
    const std::size_t colon = line.rfind(':');
    if (FPid < 0 || colon == std::string::npos)
        throw std::runtime_error("webhost did not start: '" + line + "'");
    FPort = static_cast<unsigned short>(std::stoi(line.substr(colon + 1)));
}

THostProcess::~THostProcess()
{
    if (FPid > 0)
        Stop(SIGKILL);
    if (FOut >= 0)
        close(FOut);
}

std::string THostProcess::ReadLine()
{
    for (;;) {
        if (const std::size_t end = FPending.find('\n'); end != std::string::npos) {
            std::string line = FPending.substr(0, end);
            FPending.erase(0, end + 1);
            return line;
        }
        pollfd ready { FOut, POLLIN, 0 };
        if (poll(&ready, 1, 60000) <= 0)
            return std::exchange(FPending, {});
        char buffer[4096];
        const ssize_t count = read(FOut, buffer, sizeof buffer);
        if (count <= 0)
            return std::exchange(FPending, {});
        FPending.append(buffer, static_cast<std::size_t>(count));
    }
}

void THostProcess::Signal(int signal)
{
    if (FPid > 0)
        kill(FPid, signal);
}

int THostProcess::Stop(int signal)
{
    if (FPid <= 0)
        return -1;
    if (signal != 0)
        kill(FPid, signal);
    char buffer[4096];
    ssize_t count;
    while ((count = read(FOut, buffer, sizeof buffer)) > 0)
        FPending.append(buffer, static_cast<std::size_t>(count));
    FOutput = std::exchange(FPending, {});
    int status = 0;
    while (waitpid(FPid, &status, 0) < 0 && errno == EINTR) { }
    FPid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string THostProcess::CopyProgramAs(const std::string& program, const std::string& name)
{
    std::string folder = (std::filesystem::temp_directory_path() / "webhost-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path copy = std::filesystem::path(folder) / name;
    std::filesystem::copy_file(program, copy);
    return copy.string();
}

} // namespace webhost::testing
