#include "Orvanel/TDSHTTPWebDispatcher.h"

#include "platform/remoting/TDSErrorReply.h"
#include "platform/rtl/Exception.h"

#include <charconv>

namespace orvanel {

TDSHTTPWebDispatcher::TDSHTTPWebDispatcher(remoting::TDSServer& server)
    : FRest(server)
{ }

bool TDSHTTPWebDispatcher::FromAllowedOrigin(const webapp::TWebRequest& request) const
{
    if (request.Method() == "GET" || request.Method() == "HEAD")
        return true;
    const auto origin = request.ServerVariable("HTTP_ORIGIN");
    const auto portText = request.ServerVariable("SERVER_PORT").value_or("");
    std::uint16_t port = 0;
    std::from_chars(portText.data(), portText.data() + portText.size(), port);
    return OriginPolicy.Allows(origin, port);
}

bool TDSHTTPWebDispatcher::DispatchRequest(webapp::TWebRequest& request, webapp::TWebResponse& response)
{
    try {
        FRest.RESTContext = RESTContext;
        remoting::TDSHTTPResponse answer;
        if (FromAllowedOrigin(request)) {
            // The mapping frees the body once it has read the arguments: a large call then holds its
            // request no longer than it needs to.
            std::string body = request.TakeContent();
            // It reads the arguments from the target as the client sent it, escapes and all.
            answer = FRest.Dispatch({ request.Method(), request.RawTarget(), body, &body });
        } else {
            answer = remoting::TDSErrorReply::Response(403,
                "Origin \"" + request.GetFieldByName("Origin").substr(0, 200)
                    + "\" may not call the methods of this server");
        }
        response.SetStatusCode(static_cast<int>(answer.status));
        response.SetContentType(answer.contentType);
        response.SetContent(std::move(answer.body));
        if (!answer.allow.empty())
            response.SetCustomHeader("Allow", answer.allow);
    } catch (const std::exception&) {
        // The mapping answers every request itself, errors included: what gets here failed around
        // it (the body could not be read, memory ran out).
        response.SetStatusCode(500);
    }
    return true;
}

} // namespace orvanel
