#include "Orvanel/TDSHTTPWebDispatcher.h"

#include "platform/rtl/Exception.h"

namespace orvanel {

TDSHTTPWebDispatcher::TDSHTTPWebDispatcher(remoting::TDSServer& server)
    : FRest(server)
{ }

bool TDSHTTPWebDispatcher::DispatchRequest(webapp::TWebRequest& request, webapp::TWebResponse& response)
{
    try {
        FRest.RESTContext = RESTContext;
        // The mapping frees the body once it has read the arguments: a large call then holds its
        // request no longer than it needs to.
        std::string body = request.TakeContent();
        // It reads the arguments from the target as the client sent it, escapes and all.
        remoting::TDSHTTPResponse answer
            = FRest.Dispatch({ request.Method(), request.RawTarget(), body, &body });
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
