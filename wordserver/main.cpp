#include "platform/rtl/Exception.h"
#include "wordserver/ConsoleServer.h"

#include <iostream>
#include <malloc.h>

int main(int argc, char** argv)
{
    // Every connection has a thread of its own, and the allocator would give each of up to eight per
    // core an arena that keeps its free memory: a burst of connections would leave tens of
    // megabytes behind. Eight arenas serve as fast.
    mallopt(M_ARENA_MAX, 8);
    try {
        wordserver::RunConsoleServer(wordserver::ParseArguments(argc, argv), std::cout);
    } catch (const rtl::Exception& e) {
        std::cout << e.ClassName() << ": " << e.Message() << std::endl;
    }
    return 0;
}
