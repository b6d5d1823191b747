#pragma once

#include "platform/remoting/TDSOriginPolicy.h"
#include "platform/remoting/TRESTDispatcher.h"
#include "platform/webapp/IWebDispatch.h"

#include <string>

namespace remoting {
class TDSServer;
}

namespace orvanel {

// The remote-method dispatcher as a component of a web module: requests whose method and path match
// WebDispatch go to the REST mapping of the bound in-process server, under RESTContext. A request
// other than GET or HEAD whose Origin the policy refuses (a page of another site, driving a
// visitor's browser) is answered 403, as wordserver's HTTP service answers it; the policy's port is
// the one each request came to.
class TDSHTTPWebDispatcher : public webapp::IWebDispatch {
public:
    struct TWebDispatch {
        webapp::TMethodType MethodType = webapp::TMethodType::mtAny;
        std::string PathInfo;
    };

    explicit TDSHTTPWebDispatcher(remoting::TDSServer& server);

    TWebDispatch WebDispatch;
    std::string RESTContext = "rest";
    remoting::TDSOriginPolicy OriginPolicy;

    webapp::TMethodType DispatchMethodType() const override { return WebDispatch.MethodType; }
    std::string DispatchMask() const override { return WebDispatch.PathInfo; }
    // Always handled: errors of the mapping are answered in its own JSON, and a failure of the
    // remote-method layer itself is a bare 500.
    bool DispatchRequest(webapp::TWebRequest& request, webapp::TWebResponse& response) override;

private:
    bool FromAllowedOrigin(const webapp::TWebRequest& request) const;

    remoting::TRESTDispatcher FRest;
};

} // namespace orvanel
