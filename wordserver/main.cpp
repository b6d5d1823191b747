#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "wordserver/ConsoleServer.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <malloc.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Every connection has a thread of its own, and the allocator would give each of up to eight per
    // core an arena that keeps its free memory: a burst of connections would leave tens of
    // megabytes behind. Eight arenas serve as fast.
    mallopt(M_ARENA_MAX, 8);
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
        wordserver::RunConsoleServer(options, std::cout);
    } catch (const rtl::Exception& e) {
        rtl::TLog::Write(std::string("wordserver: ") + e.ClassName() + ": " + e.Message());
        // A service manager learns from the exit code that the server did not start or ended early.
        if (service)
            return 1;
        std::cout << e.ClassName() << ": " << e.Message() << std::endl;
    }
    return 0;
}
