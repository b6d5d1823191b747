#pragma once

#include "platform/remoting/TDSOriginPolicy.h"
#include "platform/remoting/TDSTransport.h"
#include "platform/remoting/TRESTDispatcher.h"
#include "platform/webapp/IWebDispatch.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace remoting {
class TDSServer;
}

namespace orvanel {

class TExtensionTunnel;

// The remote-method dispatcher as a component of a web module: requests whose method and path match
// WebDispatch go to the REST mapping of the bound in-process server, under RESTContext, and those
// below /remoting/tunnel to the extension's HTTP tunnel (see TExtensionTunnel), which carries the
// framed protocol with its call-backs. A tunnel step may wait for its frame, so it is answered
// later, from the thread that has the frame (TWebResponse::FinishLater): the worker that handed it
// over is free at once, and the method runs on a call thread of the tunnel, not on a worker. Where
// the host handles requests on its own threads and cannot be told a request is pending, the tunnel
// is refused with 501. A request other than GET or HEAD whose Origin the policy refuses (a page of
// another site, driving a visitor's browser) is answered 403, as wordserver's HTTP service answers
// it; the policy's port is the one each request came to.
//
// It is a transport of its server, so that a tunnel made over that server ends when it stops.
class TDSHTTPWebDispatcher : public webapp::IWebDispatch, public remoting::TDSTransport {
public:
    struct TWebDispatch {
        webapp::TMethodType MethodType = webapp::TMethodType::mtAny;
        std::string PathInfo;
    };

    // `tunnel` is the extension's, shared by every instance's dispatcher, and outlives them.
    TDSHTTPWebDispatcher(remoting::TDSServer& server, TExtensionTunnel& tunnel);
    ~TDSHTTPWebDispatcher() override;

    TWebDispatch WebDispatch;
    std::string RESTContext = "rest";
    // The tunnel's, as wordserver's HTTP service has them; read when the tunnel is made, by the first
    // request that needs it.
    std::chrono::milliseconds TunnelPollTimeout { std::chrono::seconds(20) };
    std::chrono::milliseconds TunnelIdleTimeout { std::chrono::minutes(2) };
    std::chrono::milliseconds TunnelReadTimeout { std::chrono::seconds(30) }; // a call-back's answer
    std::size_t TunnelMaxSessions { 4096 };
    remoting::TDSOriginPolicy OriginPolicy; // which pages may call the methods and drive the tunnel

    webapp::TMethodType DispatchMethodType() const override { return WebDispatch.MethodType; }
    std::string DispatchMask() const override { return WebDispatch.PathInfo; }
    // Always handled: errors of the mapping are answered in its own JSON, and a failure of the
    // remote-method layer itself is a bare 500.
    bool DispatchRequest(webapp::TWebRequest& request, webapp::TWebResponse& response) override;

    void Start() override { }
    void Stop() override;

private:
    bool FromAllowedOrigin(const webapp::TWebRequest& request) const;
    void DispatchREST(webapp::TWebRequest& request, webapp::TWebResponse& response);
    void DispatchTunnel(webapp::TWebRequest& request, webapp::TWebResponse& response);

    remoting::TDSServer& FServer;
    TExtensionTunnel& FTunnel;
    remoting::TRESTDispatcher FRest;
};

} // namespace orvanel
