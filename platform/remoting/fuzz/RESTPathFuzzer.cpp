// Feeds arbitrary request targets to the REST path parser. It must either fail with one of its two
// errors or give a class, a method and arguments that are all UTF-8.
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSRESTPath.h"

#include <cstdlib>
#include <string_view>

using namespace remoting;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view target(reinterpret_cast<const char*>(data), size);
    try {
        auto path = TDSRESTPath::Parse(target, "remoting", "rest");
        if (path.className.empty() || path.methodName.empty() || !IsUtf8(path.className)
            || !IsUtf8(path.methodName))
            std::abort();
        for (const auto& arg : path.args)
            if (!IsUtf8(arg) || arg.size() > size)
                std::abort();
    } catch (const EMethodNotFound&) {
    } catch (const EProtocolError&) { }
    return 0;
}
