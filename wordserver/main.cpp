#include "platform/rtl/Exception.h"
#include "wordserver/ConsoleServer.h"

#include <iostream>

int main(int argc, char** argv)
{
    try {
        wordserver::RunConsoleServer(wordserver::ParseArguments(argc, argv), std::cout);
    } catch (const rtl::Exception& e) {
        std::cout << e.ClassName() << ": " << e.Message() << std::endl;
    }
    return 0;
}
