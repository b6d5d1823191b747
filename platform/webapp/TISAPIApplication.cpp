/*
 * Runs a web module behind the entry points of a server extension. GetExtensionVersion has to come
 * first where a pool is wanted: until it has made one, and again after TerminateExtension,
 * HttpExtensionProc handles requests on the server's thread. With a pool, the request is queued
 * and a worker calls back into HandleRequest, which takes a module from the cache, lets it fill
 * the response and sends that if the module has not. FPoolMutex guards the pointer to the pool,
 * not the handling of requests.
 */
#include "platform/webapp/TISAPIApplication.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TLog.h"
#include "platform/webapp/TFailureLog.h"
#include "platform/webapp/TWebRequest.h"
#include "platform/webapp/TWebResponse.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

namespace webapp {

namespace {

std::string ExecutablePath()
{
    std::error_code ec;
    // With an error code the call gives an empty path on failure instead of throwing, and an empty
    // path selects the pool.
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

TISAPIApplication::TISAPIApplication(TWebModuleCache::TFactory moduleFactory)
    : FUsePool(UsesRequestPool(ExecutablePath()))
    , FModuleCache(std::move(moduleFactory))
{ }

bool TISAPIApplication::UsesRequestPool(std::string_view executablePath)
{
    // Without a slash, npos + 1 wraps to 0 and the whole text is the name. "/srv/HTTPD.EXE" gives
    // "HTTPD.EXE", so no pool is used.
    const std::string_view name = executablePath.substr(executablePath.find_last_of('/') + 1);
    return !SameTextIgnoringCase(name, "httpd.exe");
}

BOOL TISAPIApplication::GetExtensionVersion(HSE_VERSION_INFO* version)
{
    // The library keeps its own copy of the log, off like any other until turned on; the host that
    // loads it logs to standard error, and so does the extension from now on.
    rtl::TLog::Enable(true);
    try {
        if (FUsePool) {
            // A repeated call keeps the pool that is already there.
            const std::lock_guard lock(FPoolMutex);
            if (!FPool)
                FPool = std::make_shared<TRequestPool>(
                    [this](EXTENSION_CONTROL_BLOCK& ecb) { return HandleRequest(ecb, true); });
        }
        version->dwExtensionVersion = ExtensionVersion;
        const std::string description = rtl::UnicodeToAnsi(rtl::Utf8ToUtf16(Title));
        // A longer description is cut, leaving one byte for the terminating zero.
        const std::size_t length = std::min<std::size_t>(description.size(), HSE_MAX_EXT_DLL_NAME_LEN - 1);
        std::memcpy(version->lpszExtensionDesc, description.data(), length);
        version->lpszExtensionDesc[length] = '\0';
        return TRUE;
    } catch (...) {
        TFailureLog::Current("GetExtensionVersion failed");
        return FALSE;
    }
}

std::shared_ptr<TRequestPool> TISAPIApplication::Pool()
{
    const std::lock_guard lock(FPoolMutex);
    return FPool;
}

DWORD TISAPIApplication::HttpExtensionProc(EXTENSION_CONTROL_BLOCK* ecb)
{
    // This copy keeps the pool alive through Post even if TerminateExtension takes the member
    // meanwhile; Post then returns false once the shutdown has begun.
    const std::shared_ptr<TRequestPool> pool = Pool();
    if (!pool)
        return HandleRequest(*ecb);
    try {
        return pool->Post(*ecb) ? HSE_STATUS_PENDING : HSE_STATUS_ERROR;
    } catch (...) {
        TFailureLog::Current("a request could not be queued");
        return HSE_STATUS_ERROR;
    }
}

BOOL TISAPIApplication::TerminateExtension(DWORD)
{
    std::shared_ptr<TRequestPool> pool;
    {
        // Held for the move alone: Shutdown may wait two minutes, and requests calling Pool() must
        // not wait with it.
        const std::lock_guard lock(FPoolMutex);
        pool = std::move(FPool); // later requests no longer find it
    }
    if (pool)
        pool->Shutdown(TRequestPool::ShutdownTimeout);
    return TRUE;
}

DWORD TISAPIApplication::HandleRequest(EXTENSION_CONTROL_BLOCK& ecb, bool pending)
{
    // Once a response is finishing later, the control block may be the server's again at any
    // moment: nothing here touches it from then on, not even to report a failure.
    std::optional<TWebResponse> response;
    // False while the response is still empty, as when constructing the request threw; the error
    // page can then be sent.
    const auto finishingLater = [&response] { return response && response->FinishingLater(); };
    try {
        TWebRequest request(ecb);
        response.emplace(ecb, pending);
        const auto module = FModuleCache.Acquire();
        const bool handled = (*module)->HandleRequest(request, *response);
        // Asked before looking at the result, because a response left for later must not be sent
        // here, whatever the module returned.
        if (finishingLater())
            return HSE_STATUS_PENDING;
        if (handled && !response->Sent())
            response->SendResponse();
        return handled ? HSE_STATUS_SUCCESS : HSE_STATUS_ERROR;
    } catch (const rtl::Exception& e) {
        if (finishingLater())
            return HSE_STATUS_PENDING;
        SendError(ecb, e.ClassName(), e.Message());
    } catch (...) {
        if (finishingLater())
            return HSE_STATUS_PENDING;
        SendError(ecb, TFailureLog::CurrentExceptionTypeName(), "");
    }
    return HSE_STATUS_ERROR;
}

void TISAPIApplication::SendError(
    EXTENSION_CONTROL_BLOCK& ecb, const std::string& className, const std::string& message)
{
    std::string page
        = "<html><title>Internal Server Error 500</title>\r\n<h1>Internal Server Error 500</h1><hr>\r\n"
          "Exception: "
        + className + "<br>\r\nMessage: " + message + "<br></html>\r\n";
    // Status and headers are local, writable strings because the server's callback takes non-const
    // pointers; the header text travels in the DWORD* parameter.
    std::string status = "500 " + message;
    std::string headers
        = "Content-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n";
    ecb.dwHttpStatusCode = 500;
    ecb.ServerSupportFunction(ecb.ConnID, HSE_REQ_SEND_RESPONSE_HEADER, status.data(), nullptr,
        reinterpret_cast<DWORD*>(headers.data()));
    DWORD size = static_cast<DWORD>(page.size());
    ecb.WriteClient(ecb.ConnID, page.data(), &size, 0);
}

} // namespace webapp
