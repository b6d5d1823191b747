#pragma once

#include "platform/webapp/TRequestPool.h"
#include "platform/webapp/TWebModuleCache.h"
#include "platform/webhost/extension/HttpExtension.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace webapp {

// The web application inside an extension library: what its three entry points do. Made once, when
// the library is loaded; it decides then whether requests go through the library's own thread pool.
class TISAPIApplication {
public:
    static constexpr DWORD ExtensionVersion = 0x20000; // 2.0

    explicit TISAPIApplication(TWebModuleCache::TFactory moduleFactory);

    // Hosts named "httpd.exe", in any case, have their requests handled on their own threads; any
    // other host hands them to the pool.
    static bool UsesRequestPool(std::string_view executablePath);

    BOOL GetExtensionVersion(HSE_VERSION_INFO* version);
    DWORD HttpExtensionProc(EXTENSION_CONTROL_BLOCK* ecb);
    BOOL TerminateExtension(DWORD flags);

    // Handles one request on the calling thread: HSE_STATUS_SUCCESS if it was handled, else
    // HSE_STATUS_ERROR. A failure is answered with the 500 page. With `pending` (the server was told
    // HSE_STATUS_PENDING, as on the pool's workers) a handler may leave its response to be finished
    // later (TWebResponse::FinishLater): then HSE_STATUS_PENDING, and the request is no longer the
    // caller's, who must not tell the server it is done.
    DWORD HandleRequest(EXTENSION_CONTROL_BLOCK& ecb, bool pending = false);

    bool UsesRequestPool() const { return FUsePool; }
    TWebModuleCache& ModuleCache() { return FModuleCache; }
    // The description offered to the server; this system sets none.
    std::string Title;

private:
    static void SendError(
        EXTENSION_CONTROL_BLOCK& ecb, const std::string& className, const std::string& message);
    std::shared_ptr<TRequestPool> Pool();

    const bool FUsePool;
    TWebModuleCache FModuleCache;
    std::mutex FPoolMutex;
    std::shared_ptr<TRequestPool> FPool;
};

} // namespace webapp
