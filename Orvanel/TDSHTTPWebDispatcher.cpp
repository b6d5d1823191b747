#include "Orvanel/TDSHTTPWebDispatcher.h"

#include "Orvanel/TExtensionTunnel.h"
#include "platform/remoting/TDSErrorReply.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSTunnel.h"
#include "platform/rtl/Exception.h"
#include "platform/webapp/TLateResponse.h"

#include <charconv>
#include <memory>
#include <optional>

namespace orvanel {

namespace {

// The tunnel's path itself, or a path below it: "/remoting/tunnelX" is neither.
bool IsTunnelPath(std::string_view path)
{
    return path.starts_with(remoting::TDSTunnel::Path)
        && (path.size() == remoting::TDSTunnel::Path.size() || path[remoting::TDSTunnel::Path.size()] == '/');
}

// The port the request came to, which the server's own origins are reached on.
std::uint16_t ServerPort(const webapp::TWebRequest& request)
{
    const auto text = request.ServerVariable("SERVER_PORT").value_or("");
    std::uint16_t port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    return port;
}

void Fill(webapp::TWebResponse& response, remoting::TDSTunnelAnswer answer)
{
    response.SetStatusCode(static_cast<int>(answer.status));
    response.SetContentType(answer.contentType);
    for (const auto& [name, value] : answer.Fields())
        if (name != "Content-Type")
            response.SetCustomHeader(std::string(name), value);
    response.SetContent(std::move(answer.body));
}

} // namespace

TDSHTTPWebDispatcher::TDSHTTPWebDispatcher(remoting::TDSServer& server, TExtensionTunnel& tunnel)
    : FServer(server)
    , FTunnel(tunnel)
    , FRest(server)
{
    FServer.RegisterTransport(*this);
}

TDSHTTPWebDispatcher::~TDSHTTPWebDispatcher()
{
    Stop();
    FServer.UnregisterTransport(*this);
}

void TDSHTTPWebDispatcher::Stop()
{
    FTunnel.Release(this);
}

bool TDSHTTPWebDispatcher::DispatchRequest(webapp::TWebRequest& request, webapp::TWebResponse& response)
{
    try {
        if (IsTunnelPath(request.RawPathInfo()))
            DispatchTunnel(request, response);
        else
            DispatchREST(request, response);
    } catch (const std::exception&) {
        // The mapping and the tunnel answer every request themselves, errors included: what gets
        // here failed around them (the body could not be read, memory ran out) before the answer
        // was left to be finished later.
        if (!response.FinishingLater())
            response.SetStatusCode(500);
    }
    return true;
}

bool TDSHTTPWebDispatcher::FromAllowedOrigin(const webapp::TWebRequest& request) const
{
    if (request.Method() == "GET" || request.Method() == "HEAD")
        return true;
    return OriginPolicy.Allows(request.ServerVariable("HTTP_ORIGIN"), ServerPort(request));
}

void TDSHTTPWebDispatcher::DispatchREST(webapp::TWebRequest& request, webapp::TWebResponse& response)
{
    if (!FromAllowedOrigin(request)) {
        const auto refusal = remoting::TDSErrorReply::Response(403,
            "Origin \"" + request.GetFieldByName("Origin").substr(0, 200)
                + "\" may not call the methods of this server");
        response.SetStatusCode(static_cast<int>(refusal.status));
        response.SetContentType(refusal.contentType);
        response.SetContent(refusal.body);
        return;
    }
    FRest.RESTContext = RESTContext;
    // The mapping frees the body once it has read the arguments: a large call then holds its
    // request no longer than it needs to.
    std::string body = request.TakeContent();
    // It reads the arguments from the target as the client sent it, escapes and all.
    remoting::TDSHTTPResponse answer = FRest.Dispatch({ request.Method(), request.RawTarget(), body, &body });
    response.SetStatusCode(static_cast<int>(answer.status));
    response.SetContentType(answer.contentType);
    response.SetContent(std::move(answer.body));
    if (!answer.allow.empty())
        response.SetCustomHeader("Allow", answer.allow);
}

// A request of the tunnel: handed over as it came, with its late response as the way to answer it,
// now or after the long poll. Once handed over, nothing here touches the request again.
void TDSHTTPWebDispatcher::DispatchTunnel(webapp::TWebRequest& request, webapp::TWebResponse& response)
{
    if (!response.CanFinishLater()) {
        Fill(response,
            remoting::TDSTunnelAnswer::Error(501,
                "The tunnel needs a web server that lets an extension finish a request later; this one "
                "handles each request on its own thread"));
        return;
    }
    // The tunnel is made once, for the extension: its own origins are on the port of the host.
    auto policy = OriginPolicy;
    policy.Port = ServerPort(request);
    const auto tunnel = FTunnel.Get(this, FServer,
        { TunnelPollTimeout, TunnelIdleTimeout, TunnelReadTimeout, TunnelMaxSessions, policy });
    // The tunnel's request is views of these, which must stay while it is not answered: they go
    // with the answer.
    struct TFields {
        std::string method, path;
        std::optional<std::string> sequence, origin;
        // The host signed the request in: a session belongs to the user who opened it.
        std::string user, address;
    };
    auto fields = std::make_shared<TFields>(
        TFields { request.Method(), request.RawPathInfo().substr(remoting::TDSTunnel::Path.size()),
            request.ServerVariable("HTTP_REMOTING_SEQUENCE"), request.ServerVariable("HTTP_ORIGIN"),
            request.ServerVariable("AUTH_USER").value_or(""),
            request.ServerVariable("REMOTE_ADDR").value_or("") });
    remoting::TDSTunnel::TRequest step;
    step.method = fields->method;
    step.path = fields->path;
    step.user = fields->user;
    step.address = fields->address;
    if (fields->sequence)
        step.sequence = *fields->sequence;
    if (fields->origin)
        step.origin = *fields->origin;
    step.body = request.TakeContent();
    std::shared_ptr<webapp::TLateResponse> late = response.FinishLater();
    tunnel->Handle(std::move(step), [late = std::move(late), fields](remoting::TDSTunnelAnswer answer) {
        try {
            Fill(late->Response(), std::move(answer));
        } catch (...) {
            // No memory for the answer: the late response goes out as a bare 500.
            late->Response().SetStatusCode(500);
        }
        late->Finish();
    });
}

} // namespace orvanel
