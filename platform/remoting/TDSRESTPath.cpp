#include "platform/remoting/TDSRESTPath.h"

#include "platform/remoting/Errors.h"

namespace remoting {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string DecodedSegment(std::string_view segment)
{
    auto text = PercentDecode(segment);
    if (!IsUtf8(text))
        throw EProtocolError("Path segment is not UTF-8 once percent-decoded");
    return text;
}

} // namespace

std::string PercentDecode(std::string_view segment)
{
    std::string out;
    out.reserve(segment.size());
    for (std::size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] != '%') {
            out.push_back(segment[i]);
            continue;
        }
        int high = i + 1 < segment.size() ? HexDigit(segment[i + 1]) : -1;
        int low = i + 2 < segment.size() ? HexDigit(segment[i + 2]) : -1;
        if (high < 0 || low < 0)
            throw EProtocolError(
                "Bad percent escape in a path segment: '%' must be followed by two hex digits");
        out.push_back(static_cast<char>(high << 4 | low));
        i += 2;
    }
    return out;
}

bool IsUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80   ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr std::uint32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

TDSRESTPath TDSRESTPath::Parse(
    std::string_view target, std::string_view context, std::string_view restContext)
{
    auto path = target.substr(0, target.find('?'));
    if (path.empty() || path.front() != '/')
        throw EMethodNotFound("Path \"" + std::string(path) + "\" does not start with '/'");
    std::vector<std::string_view> segments;
    for (auto rest = path.substr(1);;) {
        auto slash = rest.find('/');
        segments.push_back(rest.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    if (segments.size() < 2 || segments[0] != context || segments[1] != restContext)
        throw EMethodNotFound("Path \"" + std::string(path) + "\" is not under /" + std::string(context) + "/"
            + std::string(restContext) + "/");
    if (segments.size() < 4 || segments[2].empty() || segments[3].empty())
        throw EMethodNotFound("Path \"" + std::string(path) + "\" names no class and method");
    TDSRESTPath parsed { DecodedSegment(segments[2]), DecodedSegment(segments[3]), {} };
    for (std::size_t i = 4; i < segments.size(); ++i)
        parsed.args.push_back(DecodedSegment(segments[i]));
    return parsed;
}

} // namespace remoting
