/*
 * Runs a program as a child process and gathers its standard output and error through two pipes.
 * The constructor starts it; after that the pipes are read only in ReadSome, which both waits call
 * in a loop, so the gathered text grows only during a wait. FPid turns -1 once the child is
 * reaped, and a pipe's descriptor turns -1 at its end.
 */
#include "packaging/tests/TChildProcess.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace packaging::test {

TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& environment)
{
    int out[2], err[2];
    // Close-on-exec drops the pipes' own descriptors at execv, while the dup2 copies on 1 and 2
    // stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    FPid = ::fork();
    if (FPid < 0)
        throw std::runtime_error("fork failed");
    if (FPid == 0) {
        // "NAME=a=b" sets NAME to "a=b", split at the first '='; a bare "NAME" removes the
        // variable.
        for (const auto& entry : environment) {
            if (auto eq = entry.find('='); eq == std::string::npos)
                ::unsetenv(entry.c_str());
            else
                ::setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    FOutFd = out[0];
    FErrFd = err[0];
}

TChildProcess::~TChildProcess()
{
    // A reaped child's number may belong to another process, so only an unreaped one is killed.
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    ::close(FOutFd);
    ::close(FErrFd);
}

// Returns -1 once both pipes have ended, 0 when nothing came in time, else a positive count.
int TChildProcess::ReadSome(int timeoutMs)
{
    pollfd fds[] = { { FOutFd, POLLIN, 0 }, { FErrFd, POLLIN, 0 } };
    if (FOutFd < 0 && FErrFd < 0)
        return -1;
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready <= 0)
        return 0;
    for (auto [fd, text] : { std::pair { &FOutFd, &FOut }, std::pair { &FErrFd, &FErr } }) {
        // A hang-up is read too: leftover bytes come first, then read gives 0 and the pipe is
        // closed.
        if (*fd < 0 || !(fds[fd == &FOutFd ? 0 : 1].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        const auto n = ::read(*fd, buffer, sizeof buffer);
        if (n > 0) {
            text->append(buffer, static_cast<std::size_t>(n));
        } else {
            ::close(*fd);
            *fd = -1;
        }
    }
    return ready;
}

bool TChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Searches everything gathered so far, so text that came earlier matches at once.
    while (FOut.find(text) == std::string::npos && FErr.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || ReadSome(50) < 0)
            return false;
    }
    return true;
}

void TChildProcess::Signal(int signal)
{
    if (FPid > 0)
        ::kill(FPid, signal);
}

int TChildProcess::WaitForExit(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        ReadSome(20);
        int status = 0;
        if (FPid > 0 && ::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            while (ReadSome(100) > 0) { } // the rest of the output
            // An end by SIGTERM, 15, gives 143, as in a shell.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
    }
    // Still running at the deadline: the child is left alone and can be waited for again.
    return -1;
}

} // namespace packaging::test
