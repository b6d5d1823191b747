#include "platform/remoting/TSQLConnection.h"

#include "platform/remoting/Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace remoting {

namespace {

struct TDriverDefault {
    std::string_view name;
    std::string_view value;
};

constexpr TDriverDefault RemotingDefaults[] = {
    { "HostName", "localhost" },
    { "Port", "211" },
    { "CommunicationProtocol", "tcp/ip" },
    { "BufferKBSize", "32" },
    { "ReadTimeout", "30000" },
};

// Parameter names are matched without regard to case, as the driver reads them.
bool SameName(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool IsLineOf(std::string_view line, std::string_view name)
{
    return line.size() > name.size() && line[name.size()] == '='
        && SameName(line.substr(0, name.size()), name);
}

int ParseNumber(const std::string& text, int min, int max, const char* what)
{
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        throw TDBXError(std::string(what) + " \"" + text + "\" is not a number from " + std::to_string(min)
            + " to " + std::to_string(max));
    return value;
}

} // namespace

std::string TSQLConnection::ParamValue(std::string_view name) const
{
    auto line
        = std::find_if(Params.rbegin(), Params.rend(), [&](const auto& l) { return IsLineOf(l, name); });
    if (line != Params.rend())
        return line->substr(name.size() + 1);
    for (const auto& d : RemotingDefaults)
        if (SameName(d.name, name))
            return std::string(d.value);
    return {};
}

void TSQLConnection::SetParamValue(std::string_view name, std::string_view value)
{
    std::erase_if(Params, [&](const auto& l) { return IsLineOf(l, name); });
    Params.push_back(std::string(name) + "=" + std::string(value));
}

void TSQLConnection::Open()
{
    if (Connected())
        return;
    if (DriverName != "Remoting")
        throw TDBXError("Unknown driver \"" + DriverName + "\"");
    auto protocol = ParamValue("CommunicationProtocol");
    if (protocol != "tcp/ip")
        throw TDBXError("Communication protocol \"" + protocol + "\" is not supported; use \"tcp/ip\"");
    auto port = ParseNumber(ParamValue("Port"), 1, 65535, "Port");
    auto bufferKB = ParseNumber(ParamValue("BufferKBSize"), 1, 65536, "BufferKBSize");
    auto readTimeout = ParseNumber(ParamValue("ReadTimeout"), 0, 24 * 3600 * 1000, "ReadTimeout");
    FDBXConnection.Open(ParamValue("HostName"), static_cast<std::uint16_t>(port), bufferKB,
        std::chrono::milliseconds(readTimeout));
}

} // namespace remoting
