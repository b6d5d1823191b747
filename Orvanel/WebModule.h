#pragma once

#include "Orvanel/TDSHTTPWebDispatcher.h"
#include "Orvanel/TExtensionTunnel.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/webapp/TWebModule.h"

namespace orvanel {

// The extension's web module: remote-method calls under "remoting*" go to its own running server,
// every other request gets the one-line page. Each instance has its own server and components.
class TWebModule53 : public webapp::TWebModule {
public:
    // `tunnel`: the extension's, which every instance shares and which outlives them.
    explicit TWebModule53(TExtensionTunnel& tunnel);
    ~TWebModule53() override;

    webapp::TWebActionItem& DefaultHandler;
    remoting::TDSServer DSServer1;
    TDSHTTPWebDispatcher DSHTTPWebDispatcher1;
    remoting::TDSServerClass DSServerClass1;

private:
    void WebModule53DefaultHandlerAction(webapp::TWebActionItem& sender, webapp::TWebRequest& request,
        webapp::TWebResponse& response, bool& handled);
    void DSServerClass1GetClass(remoting::TDSServerClass& sender, const remoting::TDSClass*& persistentClass);
};

} // namespace orvanel
