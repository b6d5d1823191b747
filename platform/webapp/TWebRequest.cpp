#include "platform/webapp/TWebRequest.h"

#include "platform/rtl/Exception.h"

#include <cctype>

namespace webapp {

namespace {

TMethodType MethodTypeOf(const std::string& method)
{
    if (method == "GET")
        return TMethodType::mtGet;
    if (method == "PUT")
        return TMethodType::mtPut;
    if (method == "POST")
        return TMethodType::mtPost;
    if (method == "HEAD")
        return TMethodType::mtHead;
    if (method == "DELETE")
        return TMethodType::mtDelete;
    if (method == "PATCH")
        return TMethodType::mtPatch;
    return TMethodType::mtAny; // a method the framework has no name for matches only "any"
}

std::string Text(const char* text)
{
    return text ? text : "";
}

} // namespace

TWebRequest::TWebRequest(EXTENSION_CONTROL_BLOCK& ecb)
    : FEcb(ecb)
    , FMethod(Text(ecb.lpszMethod))
    , FPathInfo(Text(ecb.lpszPathInfo))
    , FQuery(Text(ecb.lpszQueryString))
    , FContentType(Text(ecb.lpszContentType))
    , FMethodType(MethodTypeOf(FMethod))
{
    // A server that does not tell the target as it came gets it rebuilt from the decoded parts.
    auto target = ServerVariable("UNENCODED_URL");
    FRawTarget = target ? std::move(*target) : FQuery.empty() ? FPathInfo : FPathInfo + "?" + FQuery;
    FRawPathInfo = FRawTarget.substr(0, FRawTarget.find('?'));
}

const std::string& TWebRequest::Content()
{
    if (FContent)
        return *FContent;
    std::string content;
    content.reserve(FEcb.cbTotalBytes); // known and bounded by the server: no growing by halves
    content.assign(reinterpret_cast<const char*>(FEcb.lpbData), FEcb.cbAvailable);
    char buffer[16 * 1024];
    while (content.size() < FEcb.cbTotalBytes) {
        DWORD size = sizeof buffer;
        if (!FEcb.ReadClient(FEcb.ConnID, buffer, &size))
            throw rtl::EReadError("Reading the request body failed");
        if (size == 0)
            break; // the client ended the body early; take what came
        content.append(buffer, size);
    }
    FContent = std::move(content);
    return *FContent;
}

std::string TWebRequest::TakeContent()
{
    Content();
    std::string content = std::move(*FContent);
    FContent = std::string();
    return content;
}

std::string TWebRequest::GetFieldByName(const std::string& name) const
{
    std::string variable = "HTTP_";
    for (char c : name)
        variable += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ServerVariable(variable).value_or("");
}

std::optional<std::string> TWebRequest::ServerVariable(const std::string& name) const
{
    DWORD size = 0;
    if (!FEcb.GetServerVariable(FEcb.ConnID, name.c_str(), nullptr, &size) && size == 0)
        return std::nullopt;
    std::string value(size, '\0');
    if (!FEcb.GetServerVariable(FEcb.ConnID, name.c_str(), value.data(), &size))
        return std::nullopt;
    value.resize(size > 0 ? size - 1 : 0); // without the terminating zero
    return value;
}

} // namespace webapp
