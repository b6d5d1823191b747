#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "wordserver/ConsoleServer.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace {

// The console prints why the server ended on standard output; when that is no terminal (a pipe, a
// file, the journal) the line goes to standard error as well, where whoever started it looks.
void ReportOnConsole(const std::string& line)
{
    std::cout << line << std::endl;
    if (!::isatty(STDOUT_FILENO))
        std::cerr << line << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    wordserver::TConsoleOptions options;
    if (const auto exit = wordserver::ParseArguments(argc, argv, options)) {
        std::fputs(exit->text.c_str(), exit->code == 0 ? stdout : stderr);
        return exit->code;
    }
    if (!options.noConsole && wordserver::InBackground(STDIN_FILENO)) {
        options.background = true;
        // With "stty tostop" a write to the terminal would stop a background process; it may write.
        std::signal(SIGTTOU, SIG_IGN);
    }
    const bool service = options.noConsole || options.background;
    rtl::TLog::Enable(service || options.log);
    try {
        if (!options.logFile.empty())
            rtl::TLog::OpenFile(options.logFile);
        wordserver::RunConsoleServer(options, std::cout);
    } catch (const rtl::Exception& e) {
        rtl::TLog::Write(
            rtl::TLog::TPriority::Error, std::string("wordserver: ") + e.ClassName() + ": " + e.Message());
        if (!service)
            ReportOnConsole(std::string(e.ClassName()) + ": " + e.Message());
        // Every error that ends the server is a failure to whoever started it: a service manager
        // restarts it (Restart=on-failure), a script stops.
        return 1;
    }
    return 0;
}
