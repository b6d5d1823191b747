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

// Parameter names are matched without regard to case, as the driver reads them.
bool SameName(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

constexpr std::string_view TCPProtocol = "tcp/ip";
constexpr std::string_view HTTPProtocol = "http";

constexpr TDriverDefault RemotingDefaults[] = {
    { "HostName", "localhost" },
    { "CommunicationProtocol", TCPProtocol },
    { "URLPath", "" },
    { "BufferKBSize", "32" },
    { "ReadTimeout", "30000" },
};

// The port a server listens on for the protocol unless it was told otherwise.
std::string_view DefaultPort(std::string_view protocol)
{
    return SameName(protocol, HTTPProtocol) ? "8080" : "211";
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
    if (SameName(name, "Port"))
        return std::string(DefaultPort(ParamValue("CommunicationProtocol")));
    for (const auto& d : RemotingDefaults)
        if (SameName(d.name, name))
            return std::string(d.value);
    return {};
}

void TSQLConnection::SetParamValue(std::string_view name, std::string_view value)
{
    RemoveParam(name);
    Params.push_back(std::string(name) + "=" + std::string(value));
}

void TSQLConnection::RemoveParam(std::string_view name)
{
    std::erase_if(Params, [&](const auto& l) { return IsLineOf(l, name); });
}

void TSQLConnection::Open()
{
    if (Connected())
        return;
    if (DriverName != "Remoting")
        throw TDBXError("Unknown driver \"" + DriverName + "\"");
    auto protocol = ParamValue("CommunicationProtocol");
    const bool http = SameName(protocol, HTTPProtocol);
    if (!http && !SameName(protocol, TCPProtocol))
        throw TDBXError(
            "Communication protocol \"" + protocol + "\" is not supported; use \"tcp/ip\" or \"http\"");
    auto port = static_cast<std::uint16_t>(ParseNumber(ParamValue("Port"), 1, 65535, "Port"));
    auto bufferKB = ParseNumber(ParamValue("BufferKBSize"), 1, 65536, "BufferKBSize");
    auto readTimeout = std::chrono::milliseconds(
        ParseNumber(ParamValue("ReadTimeout"), 0, 24 * 3600 * 1000, "ReadTimeout"));
    const auto tlsValue = ParamValue("TLS");
    TDBXTLSSettings tls { SameName(tlsValue, "True"), ParamValue("TLSCAFile") };
    if (!tls.enabled && !tlsValue.empty() && !SameName(tlsValue, "False"))
        throw TDBXError("TLS \"" + tlsValue + "\" is neither True nor False");
    TDBXSignInSettings signIn;
    signIn.user = ParamValue("DSAuthenticationUser");
    signIn.password = ParamValue("DSAuthenticationPassword");
    if (http)
        FDBXConnection.OpenTunnel(
            ParamValue("HostName"), port, ParamValue("URLPath"), readTimeout, tls, signIn);
    else
        FDBXConnection.Open(ParamValue("HostName"), port, bufferKB, readTimeout, tls, signIn);
}

} // namespace remoting
