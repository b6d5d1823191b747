#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace orvanel::testing {

// The server's side of one request, in the test process: it answers the extension's call-backs
// from a few fields and records what the extension sends. Writes can be held, so that a request
// stays inside the extension as long as a test wants (a slow client).
class TFakeRequest {
public:
    TFakeRequest(std::string method, std::string path);
    TFakeRequest(const TFakeRequest&) = delete;
    TFakeRequest& operator=(const TFakeRequest&) = delete;

    EXTENSION_CONTROL_BLOCK& Ecb() { return FEcb; }

    void HoldWrites();
    void ReleaseWrites();
    // The first attempt to send the header fails, as on a connection the client has dropped.
    void FailFirstHeader() { FFailHeader = true; }
    // The request announces a body of this size that cannot be read, as when the client went away.
    void AnnounceUnreadableBody(DWORD size) { FEcb.cbTotalBytes = size; }

    bool WaitUntilWriting(std::chrono::milliseconds timeout);
    bool WaitUntilDone(std::chrono::milliseconds timeout);

    std::string Status() const;
    std::string Headers() const;
    std::string Body() const;

private:
    static TFakeRequest& From(HCONN connection) { return *static_cast<TFakeRequest*>(connection); }
    static BOOL GetServerVariable(HCONN connection, const char* name, void* buffer, DWORD* size);
    static BOOL WriteClient(HCONN connection, const void* buffer, DWORD* bytes, DWORD reserved);
    static BOOL ReadClient(HCONN connection, void* buffer, DWORD* size);
    static BOOL ServerSupportFunction(
        HCONN connection, DWORD request, void* buffer, DWORD* size, DWORD* dataType);

    std::string FMethod, FPath, FQuery, FContentType;
    std::map<std::string, std::string> FVariables;
    EXTENSION_CONTROL_BLOCK FEcb {};

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    bool FHold = false, FWriting = false, FDone = false, FFailHeader = false;
    std::string FStatus, FHeaders, FBody;
};

} // namespace orvanel::testing
