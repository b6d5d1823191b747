#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace webapp {

class TLateResponse;

// The web framework's response to one request; SendResponse hands it to the server.
class TWebResponse {
public:
    // `mayFinishLater`: the server was told that the request is pending, so it may be answered
    // after its handler returned (see FinishLater).
    explicit TWebResponse(EXTENSION_CONTROL_BLOCK& ecb, bool mayFinishLater = false);

    int StatusCode() const { return FStatusCode; }
    void SetStatusCode(int code) { FStatusCode = code; }
    // The text after the code in the status line; the code's usual text when left empty.
    const std::string& ReasonString() const { return FReasonString; }
    void SetReasonString(std::string reason) { FReasonString = std::move(reason); }
    const std::string& ContentType() const { return FContentType; }
    void SetContentType(std::string type) { FContentType = std::move(type); }
    const std::string& Content() const { return FContent; }
    void SetContent(std::string content) { FContent = std::move(content); }
    void SetCustomHeader(const std::string& name, const std::string& value);

    bool Sent() const { return FSent; }
    void SendResponse();

    // For a handler whose answer comes later, from another thread (a long poll): the framework
    // then neither sends this response nor completes the request, and the handler's thread is free
    // as soon as it returns; the returned response does both when finished. Only where
    // CanFinishLater; throws EInvalidOperation elsewhere, and once this response was sent.
    bool CanFinishLater() const { return FMayFinishLater && !FSent; }
    std::unique_ptr<TLateResponse> FinishLater();
    bool FinishingLater() const { return FFinishingLater; }

private:
    std::string StatusLine() const;
    std::string HeaderBlock() const;

    EXTENSION_CONTROL_BLOCK& FEcb;
    int FStatusCode = 200;
    std::string FReasonString;
    std::string FContentType = "text/html";
    std::string FContent;
    std::vector<std::pair<std::string, std::string>> FCustomHeaders;
    bool FSent = false;
    const bool FMayFinishLater;
    bool FFinishingLater = false;
};

} // namespace webapp
