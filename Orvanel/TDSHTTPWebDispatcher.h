#pragma once

#include "platform/remoting/TDSHTTPWebDispatcher.h"
#include "platform/webhost/IWebDispatch.h"

#include <string>

namespace remoting {
class TDSServer;
}

namespace orvanel {

// The remote-method dispatcher as a component of a web module: requests whose method and path match
// WebDispatch go to the REST mapping of the bound in-process server, under RESTContext.
class TDSHTTPWebDispatcher : public webhost::IWebDispatch {
public:
    struct TWebDispatch {
        webhost::TMethodType MethodType = webhost::TMethodType::mtAny;
        std::string PathInfo;
    };

    explicit TDSHTTPWebDispatcher(remoting::TDSServer& server);

    TWebDispatch WebDispatch;
    std::string RESTContext = "rest";

    webhost::TMethodType DispatchMethodType() const override { return WebDispatch.MethodType; }
    std::string DispatchMask() const override { return WebDispatch.PathInfo; }
    // Always handled: errors of the mapping are answered in its own JSON, and a failure of the
    // remote-method layer itself is a bare 500.
    bool DispatchRequest(webhost::TWebRequest& request, webhost::TWebResponse& response) override;

private:
    remoting::TDSHTTPWebDispatcher FRest;
};

} // namespace orvanel
