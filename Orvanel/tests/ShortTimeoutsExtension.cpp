// Orvanel's web module with the tunnel's timeouts short enough for a test to wait them out, and one
// more published class whose call takes as long as its client asks: an extension of its own, served
// by the real webhost, so that what a vanished or idle client leaves behind, and a frame later than
// the long poll, are seen on real connections.

#include "Orvanel/WebModule.h"
#include "platform/remoting/TDSClass.h"
#include "platform/webapp/TISAPIApplication.h"
#include "platform/webhost/extension/HttpExtension.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// TPacedMethods.Wait("<ms>") sleeps that long, then gives its argument back.
class TPacedMethods {
public:
    std::u16string Wait(std::u16string_view milliseconds)
    {
        const std::string digits(milliseconds.begin(), milliseconds.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(digits)));
        return std::u16string(milliseconds);
    }

    static const remoting::TDSClass& Class()
    {
        static const remoting::TDSClass cls
            = remoting::TDSClass::Of<TPacedMethods>("TPacedMethods").Publish("Wait", &TPacedMethods::Wait);
        return cls;
    }
};

class TShortTimeoutsModule : public orvanel::TWebModule53 {
public:
    explicit TShortTimeoutsModule(orvanel::TExtensionTunnel& tunnel)
        : TWebModule53(tunnel)
        , DSServerClass2(DSServer1)
    {
        DSServer1.Stop();
        DSHTTPWebDispatcher1.TunnelPollTimeout = 2s;
        DSHTTPWebDispatcher1.TunnelIdleTimeout = 3s;
        DSHTTPWebDispatcher1.TunnelReadTimeout = 1s;
        DSHTTPWebDispatcher1.TunnelMaxSessions = 64;
        DSServerClass2.OnGetClass = [](remoting::TDSServerClass&, const remoting::TDSClass*& cls) {
            cls = &TPacedMethods::Class();
        };
        DSServer1.Start();
    }

    remoting::TDSServerClass DSServerClass2;
};

orvanel::TExtensionTunnel Tunnel;
webapp::TISAPIApplication Application([] { return std::make_unique<TShortTimeoutsModule>(Tunnel); });

} // namespace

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
