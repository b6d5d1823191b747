#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <optional>
#include <string>

namespace webapp {

enum class TMethodType { mtAny, mtGet, mtPut, mtPost, mtHead, mtDelete, mtPatch };

// The web framework's view of one request, read from the server's control block. The body is read
// only when someone asks for it.
class TWebRequest {
public:
    explicit TWebRequest(EXTENSION_CONTROL_BLOCK& ecb);

    const std::string& Method() const { return FMethod; }
    TMethodType MethodType() const { return FMethodType; }
    // The decoded path, as the server gives it: "/remoting/rest/...".
    const std::string& PathInfo() const { return FPathInfo; }
    // The path as the client sent it, escapes and all.
    const std::string& RawPathInfo() const { return FRawPathInfo; }
    // The request target as the client sent it: the raw path and, after a '?', the query.
    const std::string& RawTarget() const { return FRawTarget; }
    const std::string& Query() const { return FQuery; }
    const std::string& ContentType() const { return FContentType; }

    // The whole body; the first call reads what the server has not handed over yet.
    const std::string& Content();
    // The whole body, handed over, for a caller that wants its memory back before the request ends;
    // Content() is empty from then on.
    std::string TakeContent();
    // A request header by its name ("Content-Type", "Accept"); empty if the request has none.
    std::string GetFieldByName(const std::string& name) const;
    // Any server variable; nullopt if the server has no such variable.
    std::optional<std::string> ServerVariable(const std::string& name) const;

private:
    EXTENSION_CONTROL_BLOCK& FEcb;
    std::string FMethod, FPathInfo, FRawTarget, FRawPathInfo, FQuery, FContentType;
    TMethodType FMethodType;
    std::optional<std::string> FContent;
};

} // namespace webapp
