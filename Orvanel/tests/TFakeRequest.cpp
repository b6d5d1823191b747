/*
 * Plays the web server for one extension request without a socket. The constructor fills the
 * control block with the request's data and four static functions; the extension calls these with
 * the connection handle, which leads back to the object. What it sends is recorded under one
 * mutex, and one condition variable serves both the held writer and the test that waits for
 * progress. A test therefore runs the request on another thread when it holds writes.
 */
#include "Orvanel/tests/TFakeRequest.h"

#include <cstring>
#include <utility>

namespace orvanel::testing {

TFakeRequest::TFakeRequest(std::string method, std::string path)
    : FMethod(std::move(method))
    , FPath(std::move(path))
{
    FVariables["REQUEST_METHOD"] = FMethod;
    FVariables["PATH_INFO"] = FPath;
    FVariables["UNENCODED_URL"] = FPath;
    FEcb.cbSize = sizeof FEcb;
    FEcb.dwVersion = HSE_VERSION;
    // The handle is the object's own address, and the pointers below lead into its strings, so the
    // object must stay where it is until the request is done.
    FEcb.ConnID = this;
    FEcb.lpszMethod = FMethod.data();
    FEcb.lpszQueryString = FQuery.data();
    FEcb.lpszPathInfo = FPath.data();
    FEcb.lpszPathTranslated = FQuery.data();
    FEcb.lpszContentType = FContentType.data();
    FEcb.GetServerVariable = &GetServerVariable;
    FEcb.WriteClient = &WriteClient;
    FEcb.ReadClient = &ReadClient;
    FEcb.ServerSupportFunction = &ServerSupportFunction;
}

void TFakeRequest::HoldWrites()
{
    const std::lock_guard lock(FMutex);
    FHold = true;
}

void TFakeRequest::ReleaseWrites()
{
    const std::lock_guard lock(FMutex);
    FHold = false;
    FChanged.notify_all();
}

bool TFakeRequest::WaitUntilWriting(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    // The flag is never cleared, so this also returns true at once after an earlier write.
    return FChanged.wait_for(lock, timeout, [this] { return FWriting; });
}

bool TFakeRequest::WaitUntilDone(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, timeout, [this] { return FDone; });
}

std::string TFakeRequest::Status() const
{
    const std::lock_guard lock(FMutex);
    return FStatus;
}

std::string TFakeRequest::Headers() const
{
    const std::lock_guard lock(FMutex);
    return FHeaders;
}

std::string TFakeRequest::Body() const
{
    const std::lock_guard lock(FMutex);
    return FBody;
}

BOOL TFakeRequest::GetServerVariable(HCONN connection, const char* name, void* buffer, DWORD* size)
{
    const TFakeRequest& self = From(connection);
    const auto found = self.FVariables.find(name);
    if (found == self.FVariables.end()) {
        *size = 0;
        return FALSE;
    }
    // The size counts the terminating zero: "GET" needs 4 bytes. A buffer too small gets the
    // needed size back.
    const DWORD needed = static_cast<DWORD>(found->second.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        return FALSE;
    }
    std::memcpy(buffer, found->second.c_str(), needed);
    *size = needed;
    return TRUE;
}

BOOL TFakeRequest::WriteClient(HCONN connection, const void* buffer, DWORD* bytes, DWORD)
{
    TFakeRequest& self = From(connection);
    std::unique_lock lock(self.FMutex);
    self.FWriting = true;
    self.FChanged.notify_all();
    // Waiting gives up the mutex, so the test can still read the records and release the write.
    // Held bytes join the body only afterwards.
    self.FChanged.wait(lock, [&self] { return !self.FHold; });
    self.FBody.append(static_cast<const char*>(buffer), *bytes);
    return TRUE;
}

BOOL TFakeRequest::ReadClient(HCONN connection, void*, DWORD* size)
{
    *size = 0;
    // With no body announced, reading zero bytes succeeds; an announced one fails.
    return From(connection).FEcb.cbTotalBytes == 0;
}

BOOL TFakeRequest::ServerSupportFunction(
    HCONN connection, DWORD request, void* buffer, DWORD*, DWORD* dataType)
{
    TFakeRequest& self = From(connection);
    const std::lock_guard lock(self.FMutex);
    if (request == HSE_REQ_SEND_RESPONSE_HEADER) {
        // The exchange clears the flag, so only one attempt fails and the next is recorded.
        if (std::exchange(self.FFailHeader, false))
            return FALSE;
        self.FStatus = static_cast<const char*>(buffer);
        self.FHeaders = reinterpret_cast<const char*>(dataType);
        return TRUE;
    }
    if (request == HSE_REQ_DONE_WITH_SESSION) {
        self.FDone = true;
        self.FChanged.notify_all();
        return TRUE;
    }
    return FALSE;
}

} // namespace orvanel::testing
