/*
 * Starts a program with its output on pipes or on a pseudo-terminal and collects what it writes
 * while the caller waits. Prepare builds the arguments, environment and limits before the fork,
 * and the child then only applies them and calls execve. The waiting methods go through ReadSome,
 * which polls the open streams and adds to FOut and FErr; text found or lines taken are never
 * removed from there. FPid is positive only while the process is not yet reaped, and after that
 * FExitCode holds its result.
 */
#include "testkit/TChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testkit {

namespace {

// Everything the child needs, made before the fork: after it, only calls that are safe in the child
// of a process with threads (dup2, setrlimit, execve, ...) may run.
struct TLaunch {
    // argv and envp point into these strings, so neither vector may change once the pointers are
    // taken. Moving a TLaunch keeps them valid, but a copy would still point into the original.
    std::vector<std::string> argStrings, envStrings;
    std::vector<char*> argv, envp;
    std::vector<std::pair<int, rlimit>> limits;

    [[noreturn]] void Exec() const
    {
        // Applied in the child, so the parent keeps its own limits. execve does not search PATH,
        // so the program must be given as a path; _exit skips the exit handlers and stream buffers
        // inherited from the parent.
        for (const auto& [resource, limit] : limits)
            ::setrlimit(static_cast<__rlimit_resource_t>(resource), &limit);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
};

// Replaces rather than adds, so a later entry wins over an earlier one. The "=" in the comparison
// keeps "A=1" from erasing "AB=2"; "A" alone erases and adds nothing, while "A=" leaves an empty
// value.
void SetVariable(std::vector<std::string>& variables, const std::string& entry)
{
    const std::string name = entry.substr(0, entry.find('='));
    std::erase_if(variables, [&](const std::string& v) { return v.starts_with(name + "="); });
    if (entry.find('=') != std::string::npos)
        variables.push_back(entry);
}

TLaunch Prepare(
    const std::string& program, const std::vector<std::string>& args, const TChildProcess::TOptions& options)
{
    TLaunch launch;
    launch.argStrings.push_back(program);
    launch.argStrings.insert(launch.argStrings.end(), args.begin(), args.end());
    for (char** variable = environ; *variable; ++variable)
        launch.envStrings.emplace_back(*variable);
    for (const auto& entry : options.environment)
        SetVariable(launch.envStrings, entry);
    bool descriptors = false;
    for (const auto& limit : options.limits) {
        rlimit value {};
        ::getrlimit(static_cast<__rlimit_resource_t>(limit.resource), &value);
        // With 1024 soft and 4096 hard inherited, a limit of 64 becomes 64/4096 with softOnly and
        // 64/64 without it.
        value.rlim_cur = limit.soft;
        if (!limit.softOnly)
            value.rlim_max = limit.soft;
        launch.limits.emplace_back(limit.resource, value);
        descriptors = descriptors || limit.resource == RLIMIT_NOFILE;
    }
    if (descriptors) {
        // The setting goes at the end of the inherited options because the sanitizer lets the last
        // one win.
        const char* ubsan = std::getenv("UBSAN_OPTIONS");
        SetVariable(
            launch.envStrings, std::string("UBSAN_OPTIONS=") + (ubsan ? ubsan : "") + ":halt_on_error=0");
    }
    // Pointers are taken only now that the strings are complete: a vector that grows moves its
    // strings, and short ones keep their characters inside the object. Both arrays must end in a
    // null pointer for execve.
    for (auto& arg : launch.argStrings)
        launch.argv.push_back(arg.data());
    launch.argv.push_back(nullptr);
    for (auto& variable : launch.envStrings)
        launch.envp.push_back(variable.data());
    launch.envp.push_back(nullptr);
    return launch;
}

pid_t gProgram = -1; // in the stand-in shell of a Background child

// A signal handler gets no context of its own, so the target comes from gProgram, which is set
// before the handlers are installed.
void ForwardSignal(int signal)
{
    ::kill(gProgram, signal);
}

// Runs in the child of forkpty, which leads the terminal's session, so FPid names this process and
// not the program. Both sides of the inner fork call setpgid, so that the program has its own
// group whichever runs first.
[[noreturn]] void RunInBackground(const TLaunch& launch)
{
    termios mode {};
    ::tcgetattr(STDIN_FILENO, &mode);
    // With TOSTOP, a background process that writes to the terminal gets SIGTTOU, which stops it
    // by default.
    mode.c_lflag |= TOSTOP;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    gProgram = ::fork();
    if (gProgram == 0) {
        ::setpgid(0, 0);
        launch.Exec();
    }
    ::setpgid(gProgram, gProgram);
    ::signal(SIGTERM, ForwardSignal);
    ::signal(SIGINT, ForwardSignal);
    int status = 0;
    // Retried because a forwarded signal can interrupt the wait. A stopped program does not end
    // it, as WUNTRACED is not passed, so to the parent the child still runs.
    while (::waitpid(gProgram, &status, 0) < 0 && errno == EINTR) { }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

// An exit with 3 gives 3, and a death by SIGKILL (9) gives 137.
int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads errno, so it must be called before anything else can change it.
std::runtime_error Failure(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

TChildProcess::TChildProcess(
    const std::string& program, const std::vector<std::string>& args, const TOptions& options)
{
    Start(program, args, options);
}

void TChildProcess::Start(
    const std::string& program, const std::vector<std::string>& args, const TOptions& options)
{
    const TLaunch launch = Prepare(program, args, options);
    if (options.input != TInput::DevNull) {
        FTerminal = true;
        FPid = ::forkpty(&FOutFd, nullptr, nullptr, nullptr);
        if (FPid == 0 && options.input == TInput::Background)
            RunInBackground(launch);
        if (FPid == 0)
            launch.Exec();
        if (FPid < 0)
            throw Failure("forkpty failed");
        ::fcntl(FOutFd, F_SETFD, FD_CLOEXEC);
        // The terminal carries both streams, so the error side counts as ended from the start and
        // ReadSome polls FOutFd alone.
        FErrEnded = true;
        return;
    }
    int out[2] = { -1, -1 }, err[2] = { -1, -1 };
    // Close-on-exec keeps these descriptors out of the program; the copies dup2 makes below do not
    // inherit the flag and stay open.
    if (::pipe2(out, O_CLOEXEC) != 0 || (options.errors == TErrors::Pipe && ::pipe2(err, O_CLOEXEC) != 0))
        throw Failure("pipe failed");
    int errorFile = -1;
    if (options.errors == TErrors::File) {
        errorFile = ::open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (errorFile < 0)
            throw Failure("cannot open " + options.errorFile);
    }
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    FPid = ::fork();
    if (FPid == 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        if (options.errors == TErrors::Pipe)
            ::dup2(err[1], STDERR_FILENO);
        else if (options.errors == TErrors::WithOutput)
            ::dup2(out[1], STDERR_FILENO);
        else if (options.errors == TErrors::File)
            ::dup2(errorFile, STDERR_FILENO);
        launch.Exec();
    }
    // The parent must drop its write ends: while one is open, reading the pipe never reaches its
    // end.
    for (int fd : { out[1], err[1], errorFile, devNull })
        if (fd >= 0)
            ::close(fd);
    FOutFd = out[0];
    FErrFd = err[0];
    FErrEnded = FErrFd < 0;
    if (FPid < 0)
        throw Failure("fork failed");
}

TChildProcess::~TChildProcess()
{
    Kill();
    for (int fd : { FOutFd, FErrFd })
        if (fd >= 0)
            ::close(fd);
}

// Works byte by byte, so a CR LF split between two reads is handled too; a CR the program wrote
// itself is also dropped.
void TChildProcess::Append(std::string& text, const char* bytes, std::size_t count) const
{
    for (std::size_t i = 0; i < count; ++i)
        if (!FTerminal || bytes[i] != '\r')
            text.push_back(bytes[i]);
}

int TChildProcess::ReadSome(int timeoutMs)
{
    int* fds[] = { &FOutFd, &FErrFd };
    bool* ended[] = { &FOutEnded, &FErrEnded };
    pollfd polled[2];
    // poll skips negative descriptors, which is how an ended or absent stream is left out.
    for (int i = 0; i < 2; ++i)
        polled[i] = { *ended[i] ? -1 : *fds[i], POLLIN, 0 };
    if (polled[0].fd < 0 && polled[1].fd < 0)
        return -1;
    // A poll interrupted by a signal also returns 0, so callers check their own deadline instead
    // of taking 0 as time run out.
    const int ready = ::poll(polled, 2, timeoutMs);
    if (ready <= 0)
        return 0;
    for (int i = 0; i < 2; ++i) {
        // A hang-up can come with unread bytes still in the pipe, so only the read below decides
        // that a stream has ended.
        if (polled[i].fd < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = ::read(polled[i].fd, buffer, sizeof buffer);
        if (n > 0)
            Append(i == 0 ? FOut : FErr, buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            *ended[i] = true; // the end, or EIO once a terminal's last user is gone; a terminal stays open
    }
    return ready;
}

bool TChildProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // Searches all that was ever read, including lines ReadLine has taken, so text already there
    // succeeds at once. The last bytes are searched too, since ReadSome gives -1 only on a call
    // after the end.
    while (FOut.find(text) == std::string::npos && FErr.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || ReadSome(50) < 0)
            return false;
    }
    return true;
}

std::string TChildProcess::ReadLine(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::size_t end;
    // With "ab\ncd" read, the first call gives "ab" and moves FLineStart to 3; if the output then
    // ends, the next gives "cd". A part returned on timeout counts as taken, and the rest of that
    // line comes as a line of its own.
    while ((end = FOut.find('\n', FLineStart)) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || ReadSome(50) < 0) {
            std::string rest = FOut.substr(FLineStart);
            FLineStart = FOut.size();
            return rest;
        }
    }
    std::string line = FOut.substr(FLineStart, end - FLineStart);
    FLineStart = end + 1;
    return line;
}

void TChildProcess::Send(const std::string& keys)
{
    // A write that takes only some of the keys counts as a failure too.
    if (!FTerminal || ::write(FOutFd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
        throw std::runtime_error("write to the terminal failed");
}

void TChildProcess::Signal(int signal)
{
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (FPid > 0)
        ::kill(FPid, signal);
}

int TChildProcess::WaitForExit(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (FPid > 0) {
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) == FPid) {
            FPid = -1;
            FExitCode = ExitCode(status);
            // Also stops after 100 ms of silence, since a process the child left behind can hold
            // the stream open.
            while (ReadSome(100) > 0) { } // the rest of the output
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        // Reading during the wait keeps a child from blocking on a full pipe. Once the streams
        // have ended ReadSome returns at once, and the sleep keeps this from spinning.
        if (ReadSome(20) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return FExitCode;
}

// Leaves unread output unread. A process that had already ended keeps its real exit code, and a
// repeated call returns the stored one.
int TChildProcess::Kill()
{
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        int status = 0;
        while (::waitpid(FPid, &status, 0) < 0 && errno == EINTR) { }
        FPid = -1;
        FExitCode = ExitCode(status);
    }
    return FExitCode;
}

} // namespace testkit
