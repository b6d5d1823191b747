#pragma once

#include <chrono>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

namespace testkit {

// A program run as a child process, for a test or a tool that drives a server: its output read
// through a pipe (or the terminal it runs on) while the caller waits for text, a line or its end.
// Killed and reaped if still running when the object goes, so that nothing outlives its owner.
class TChildProcess {
public:
    // Standard input. Terminal: a pseudo-terminal, which standard output and error go to as well.
    // Background: the same terminal, but as `program &` from an interactive shell: a stand-in shell
    // keeps the terminal's foreground, sets "stty tostop" and runs the program in a process group of
    // its own; the signals sent to the child reach the program through it, and it ends as the
    // program ends, with its exit code.
    enum class TInput { DevNull, Terminal, Background };
    // Standard error, when standard input is not a terminal: a pipe of its own, the output's pipe,
    // the parent's standard error, or the file TOptions::errorFile (created or truncated).
    enum class TErrors { Pipe, WithOutput, Inherited, File };

    struct TLimit {
        int resource; // RLIMIT_NOFILE, ...
        rlim_t soft;
        bool softOnly = false; // keep the hard limit as it is, or lower it to the soft one
    };

    struct TOptions {
        TInput input = TInput::DevNull;
        TErrors errors = TErrors::Pipe;
        std::string errorFile;
        // "NAME=value" sets a variable, "NAME" alone removes it; the rest is the parent's.
        std::vector<std::string> environment;
        // A limit on open descriptors (RLIMIT_NOFILE) also lets the undefined-behaviour sanitizer go on
        // after a report: out of descriptors, its vptr check cannot probe memory (it needs a pipe) and
        // reports every object it looks at. Every other check still ends the program.
        std::vector<TLimit> limits;
    };

    // Throws if the process cannot be made; a program that cannot be run ends with exit code 127.
    TChildProcess(const std::string& program, const std::vector<std::string>& args, const TOptions& options);
    TChildProcess(const std::string& program, const std::vector<std::string>& args)
        : TChildProcess(program, args, TOptions {})
    { }
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }
    // The terminal's master side, or -1 without a terminal.
    int Terminal() const { return FTerminal ? FOutFd : -1; }

    // The output and the errors read so far. What comes from a terminal has its carriage returns
    // dropped (the terminal writes every newline as CR LF), so that it reads as the program wrote it.
    const std::string& Out() const { return FOut; }
    const std::string& Err() const { return FErr; }

    // Reads until the output or the errors hold the text; false if they close or the wait runs out
    // first.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds wait = std::chrono::seconds(10));
    // The next line of output (without its newline) not yet taken by ReadLine; once the output closes
    // or the wait runs out, what there is of it.
    std::string ReadLine(std::chrono::milliseconds wait = std::chrono::seconds(10));
    // Writes to the terminal, as if typed.
    void Send(const std::string& keys);

    void Signal(int signal);
    // Reads the rest of the output while it waits; the exit code, 128 + the signal that ended the
    // process, or -1 if it still runs after the wait.
    int WaitForExit(std::chrono::milliseconds wait = std::chrono::seconds(20));
    // Sends SIGKILL and reaps the process; its status as WaitForExit gives it.
    int Kill();

private:
    void Start(const std::string& program, const std::vector<std::string>& args, const TOptions& options);
    // The streams that had something (0 when the wait ran out), or -1 when all have ended.
    int ReadSome(int timeoutMs);
    void Append(std::string& text, const char* bytes, std::size_t count) const;

    pid_t FPid { -1 };
    int FExitCode { -1 };
    int FOutFd { -1 }; // the output's pipe or the terminal's master side
    int FErrFd { -1 };
    bool FOutEnded { false };
    bool FErrEnded { false };
    bool FTerminal { false };
    std::string FOut, FErr;
    std::size_t FLineStart { 0 }; // where the next ReadLine begins in FOut
};

} // namespace testkit
