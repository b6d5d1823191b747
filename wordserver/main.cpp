#include "platform/rtl/Exception.h"
#include "platform/rtl/TLog.h"
#include "wordserver/ConsoleServer.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <unistd.h>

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
