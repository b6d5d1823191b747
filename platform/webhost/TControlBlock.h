#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace webhost {

// The host's side of one request: the control block handed to HttpExtensionProc and the four
// call-backs behind it. The request is read whole before the extension sees it; the response is
// collected and handed on as one message when the request is complete, which is when
// HttpExtensionProc returned anything but HSE_STATUS_PENDING, or, after PENDING, when the extension
// sent HSE_REQ_DONE_WITH_SESSION, from whatever thread.
class TControlBlock : public std::enable_shared_from_this<TControlBlock> {
public:
    using TRequest = boost::beast::http::request<boost::beast::http::string_body>;
    using TResponse = boost::beast::http::response<boost::beast::http::string_body>;
    using TCompletion = std::function<void(TResponse)>;

    struct TConnection {
        std::string RemoteAddress;
        unsigned short LocalPort = 0;
        std::string User; // who signed in for the request; empty when the host asks nobody
    };

    // At most this much of the body is handed over in lpbData; ReadClient gives the rest.
    static constexpr std::size_t PreloadSize = 48 * 1024;

    TControlBlock(TRequest request, const TConnection& connection, TCompletion onComplete);
    TControlBlock(const TControlBlock&) = delete;
    TControlBlock& operator=(const TControlBlock&) = delete;

    EXTENSION_CONTROL_BLOCK& Ecb() { return FEcb; }

    // Called once with what HttpExtensionProc returned. After HSE_STATUS_PENDING the block keeps
    // itself alive until the extension is done with the session.
    void Returned(DWORD status);
    // Called instead of Returned when HttpExtensionProc threw: whatever the extension sent is
    // dropped, and the client gets a 500 with a JSON error.
    void Failed();

private:
    static TControlBlock& From(HCONN connection) { return *static_cast<TControlBlock*>(connection); }
    static BOOL GetServerVariable(HCONN connection, const char* name, void* buffer, DWORD* size);
    static BOOL WriteClient(HCONN connection, const void* buffer, DWORD* bytes, DWORD reserved);
    static BOOL ReadClient(HCONN connection, void* buffer, DWORD* size);
    static BOOL ServerSupportFunction(
        HCONN connection, DWORD request, void* buffer, DWORD* size, DWORD* dataType);

    // A server variable, made when the extension asks for it: most requests ask for few or none.
    // What has to be composed is composed in scratch, which the view then shows.
    std::optional<std::string_view> Variable(std::string_view name, std::string& scratch) const;
    std::optional<std::string_view> HeaderVariable(std::string_view name, std::string& scratch) const;
    std::string AllHttp() const;
    std::string AllRaw() const;
    void SendHeader(const char* status, const char* headers);
    void DoneWithSession();
    void CompleteLocked(std::unique_lock<std::mutex>& lock);
    TResponse BuildResponse();
    TResponse FailureResponse(TResponse response) const;

    TRequest FRequest;
    TConnection FConnection;
    std::string FMethod, FPath, FQuery, FContentType, FPathTranslated;
    EXTENSION_CONTROL_BLOCK FEcb {};
    std::size_t FReadOffset = 0;
    std::size_t FBodySize = 0;
    // The first PreloadSize bytes of a larger body, which lpbData shows for the whole request while
    // the body itself goes once ReadClient has handed all of it over.
    std::string FPreload;
    TCompletion FOnComplete;

    std::mutex FMutex; // the response and the completion state are written from extension threads
    std::shared_ptr<TControlBlock> FSelf; // set while a pending request waits for DONE_WITH_SESSION
    bool FReturned = false;
    bool FDoneWithSession = false;
    bool FCompleted = false;
    bool FFailed = false;
    DWORD FStatus = 0;
    bool FHeaderSent = false;
    std::string FStatusText, FHeaderText, FBody;
};

} // namespace webhost
