#pragma once

#include "platform/webhost/extension/HttpExtension.h"

#include <string>
#include <utility>
#include <vector>

namespace webapp {

// The web framework's response to one request; SendResponse hands it to the server.
class TWebResponse {
public:
    explicit TWebResponse(EXTENSION_CONTROL_BLOCK& ecb);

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
};

} // namespace webapp
