/*
 * Puts together one web module: a server, the dispatcher that brings it HTTP requests, the class
 * it offers, and a default action for the other paths. The constructor sets every property before
 * it starts the server, and the destructor stops the server while the parts that refer to it still
 * exist.
 */
#include "Orvanel/WebModule.h"

#include "Orvanel/TOriginSettings.h"
#include "service/ServerMethodsClass.h"

namespace orvanel {

TWebModule53::TWebModule53(TExtensionTunnel& tunnel)
    : webapp::TWebModule("WebModule53")
    , DefaultHandler(AddAction())
    , DSHTTPWebDispatcher1(DSServer1, tunnel)
    , DSServerClass1(DSServer1)
{
    DefaultHandler.Name = "DefaultHandler";
    DefaultHandler.Default = true;
    // Not = "/": GCC 12 takes assigning a one-character literal for an overlapping copy in
    // optimised builds (-Wrestrict, a false positive).
    DefaultHandler.PathInfo.assign(1, '/');
    DefaultHandler.OnAction = std::bind_front(&TWebModule53::WebModule53DefaultHandlerAction, this);

    DSServer1.AutoStart = true;
    DSServer1.HideDSAdmin = false;

    DSHTTPWebDispatcher1.RESTContext = "rest";
    DSHTTPWebDispatcher1.WebDispatch.MethodType = webapp::TMethodType::mtAny;
    // With no slash before the star, "/remotingX" is taken too; it is no tunnel path, so it goes
    // to the REST mapping.
    DSHTTPWebDispatcher1.WebDispatch.PathInfo = "remoting*";
    // Throws on a bad value, which GetExtensionVersion looks for beforehand.
    DSHTTPWebDispatcher1.OriginPolicy = TOriginSettings::FromEnvironment();
    AddDispatcher(DSHTTPWebDispatcher1);

    DSServerClass1.LifeCycle = "Session";
    DSServerClass1.OnGetClass = std::bind_front(&TWebModule53::DSServerClass1GetClass, this);

    // Made and linked: the server starts now (AutoStart).
    DSServer1.Loaded();
}

TWebModule53::~TWebModule53()
{
    DSServer1.Stop();
}

void TWebModule53::WebModule53DefaultHandlerAction(
    webapp::TWebActionItem&, webapp::TWebRequest&, webapp::TWebResponse& response, bool&)
{
    response.SetContent("<html><heading/><body>Marrowind Server</body></html>");
}

void TWebModule53::DSServerClass1GetClass(
    remoting::TDSServerClass&, const remoting::TDSClass*& persistentClass)
{
    persistentClass = &service::ServerMethodsClass();
}

} // namespace orvanel
