#include "wordserver/tests/ConsoleProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace wordserver::test {

namespace {

[[noreturn]] void Exec(const std::vector<std::string>& args, unsigned softLimit, bool softOnly)
{
    if (softLimit != 0) {
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = softLimit;
        if (!softOnly)
            limit.rlim_max = softLimit;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        // Out of descriptors, the vptr check cannot probe memory (it needs a pipe) and reports every
        // object it looks at: those reports must not end the program. Every other check still does.
        const char* options = std::getenv("UBSAN_OPTIONS");
        const std::string recovering = std::string(options ? options : "") + ":halt_on_error=0";
        ::setenv("UBSAN_OPTIONS", recovering.c_str(), 1);
    }
    std::vector<char*> argv { const_cast<char*>(WORDSERVER_PATH) };
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(WORDSERVER_PATH, argv.data());
    ::_exit(127);
}

pid_t gServer = -1; // in the stand-in shell of a Background process

void ForwardSignal(int signal)
{
    ::kill(gServer, signal);
}

// The session leader on the terminal stands for the shell: it keeps the terminal's foreground and
// starts the server in a process group of its own, passes signals on and ends as the server ends.
[[noreturn]] void RunInBackground(const std::vector<std::string>& args)
{
    termios mode {};
    ::tcgetattr(STDIN_FILENO, &mode);
    mode.c_lflag |= TOSTOP;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    gServer = ::fork();
    if (gServer == 0) {
        ::setpgid(0, 0);
        Exec(args, 0, false);
    }
    ::setpgid(gServer, gServer);
    ::signal(SIGTERM, ForwardSignal);
    ::signal(SIGINT, ForwardSignal);
    int status = 0;
    while (::waitpid(gServer, &status, 0) < 0 && errno == EINTR) { }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

} // namespace

ConsoleProcess::ConsoleProcess(
    TInput input, const std::vector<std::string>& args, unsigned softLimit, bool softOnly)
{
    if (input != TInput::DevNull) {
        FPid = ::forkpty(&FFd, nullptr, nullptr, nullptr);
        if (FPid == 0 && input == TInput::Background)
            RunInBackground(args);
        if (FPid == 0)
            Exec(args, softLimit, softOnly);
    } else {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe failed");
        FPid = ::fork();
        if (FPid == 0) {
            int devNull = ::open("/dev/null", O_RDONLY);
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(pipeFds[1], STDOUT_FILENO);
            ::dup2(pipeFds[1], STDERR_FILENO);
            ::close(pipeFds[0]);
            Exec(args, softLimit, softOnly);
        }
        ::close(pipeFds[1]);
        FFd = pipeFds[0];
    }
    if (FPid < 0)
        throw std::runtime_error("fork failed");
}

ConsoleProcess::~ConsoleProcess()
{
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
    ::close(FFd);
}

std::string ConsoleProcess::ReadUntil(const std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (FOutput.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p { FFd, POLLIN, 0 };
        if (::poll(&p, 1, 50) <= 0)
            continue;
        char buffer[512];
        auto n = ::read(FFd, buffer, sizeof buffer);
        if (n <= 0)
            break; // the program ended and the terminal or pipe closed
        for (char c : std::string_view(buffer, static_cast<std::size_t>(n)))
            if (c != '\r')
                FOutput.push_back(c);
    }
    return FOutput;
}

void ConsoleProcess::Send(const std::string& keys)
{
    if (::write(FFd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("write to the terminal failed");
}

void ConsoleProcess::Signal(int signal)
{
    ::kill(FPid, signal);
}

int ConsoleProcess::WaitForExit(std::chrono::milliseconds wait)
{
    auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

} // namespace wordserver::test
