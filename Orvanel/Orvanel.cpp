// The extension library's entry points. The application is made as the library loads: that is when
// it registers the web module and decides whether requests go through its thread pool.

#include "Orvanel/TOriginSettings.h"
#include "Orvanel/WebModule.h"
#include "platform/rtl/TLog.h"
#include "platform/webapp/TISAPIApplication.h"
#include "platform/webhost/extension/HttpExtension.h"

#include <stdexcept>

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
    // Settings that would refuse every page's POST, or let in the wrong ones, end the start with why,
    // and not each web module as it is made.
    try {
        orvanel::TOriginSettings::FromEnvironment();
    } catch (const std::exception& e) {
        rtl::TLog::Enable(true); // the host's standard error, as the application's own log goes to
        rtl::TLog::Write(rtl::TLog::TPriority::Error, std::string("Orvanel: ") + e.what());
        return FALSE;
    }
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
