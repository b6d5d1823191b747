// The extension library's entry points. The application is made as the library loads: that is when
// it registers the web module and decides whether requests go through its thread pool.

#include "Orvanel/WebModule.h"
#include "platform/webapp/TISAPIApplication.h"
#include "platform/webhost/extension/HttpExtension.h"

namespace {

// Made before the application and so freed after it: the web modules it holds use the tunnel to
// their end.
orvanel::TExtensionTunnel Tunnel;
webapp::TISAPIApplication Application([] { return std::make_unique<orvanel::TWebModule53>(Tunnel); });

} // namespace

// Orvanel.map keeps these three the library's only exports.
extern "C" {

BOOL GetExtensionVersion(HSE_VERSION_INFO* pVer)
{
    return Application.GetExtensionVersion(pVer);
}

DWORD HttpExtensionProc(EXTENSION_CONTROL_BLOCK* pECB)
{
    return Application.HttpExtensionProc(pECB);
}

BOOL TerminateExtension(DWORD dwFlags)
{
    return Application.TerminateExtension(dwFlags);
}

} // extern "C"
