/*
 * Collects status, headers and body in memory and hands them to the server's control block in one
 * go. SendResponse turns the fields into text and makes the calls; FinishLater instead passes that
 * duty to a TLateResponse on the same control block. Both set FSent, so a response takes one of
 * the two ways, and takes it once.
 */
#include "platform/webapp/TWebResponse.h"

#include "platform/rtl/Exception.h"
#include "platform/webapp/TLateResponse.h"

#include <algorithm>

namespace webapp {

namespace {

const char* ReasonOf(int code)
{
    switch (code) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "";
    }
}

} // namespace

TWebResponse::TWebResponse(EXTENSION_CONTROL_BLOCK& ecb, bool mayFinishLater)
    : FEcb(ecb)
    , FMayFinishLater(mayFinishLater)
{ }

std::unique_ptr<TLateResponse> TWebResponse::FinishLater()
{
    if (!CanFinishLater() || FFinishingLater)
        throw rtl::EInvalidOperation("This response cannot be finished later");
    FFinishingLater = true;
    FSent = true; // by the late response, not by this one
    return std::make_unique<TLateResponse>(FEcb);
}

void TWebResponse::SetCustomHeader(const std::string& name, const std::string& value)
{
    // Names are compared byte for byte; a repeated name replaces the value and keeps its first
    // place.
    const auto same = [&name](const auto& header) { return header.first == name; };
    if (auto found = std::find_if(FCustomHeaders.begin(), FCustomHeaders.end(), same);
        found != FCustomHeaders.end())
        found->second = value;
    else
        FCustomHeaders.emplace_back(name, value);
}

void TWebResponse::SendResponse()
{
    if (FSent)
        throw rtl::EInvalidOperation("The response has already been sent");
    // Set before the calls, so a send that fails halfway cannot be started again.
    FSent = true;
    std::string status = StatusLine();
    std::string headers = HeaderBlock();
    FEcb.dwHttpStatusCode = static_cast<DWORD>(FStatusCode);
    // The header text travels in the last parameter, which the interface types as DWORD*;
    // TControlBlock casts it back.
    if (!FEcb.ServerSupportFunction(FEcb.ConnID, HSE_REQ_SEND_RESPONSE_HEADER, status.data(), nullptr,
            reinterpret_cast<DWORD*>(headers.data())))
        throw rtl::EWriteError("Sending the response header failed");
    DWORD size = static_cast<DWORD>(FContent.size());
    if (size > 0 && !FEcb.WriteClient(FEcb.ConnID, FContent.data(), &size, 0))
        throw rtl::EWriteError("Sending the response body failed");
}

std::string TWebResponse::StatusLine() const
{
    // Code 404 without a reason of its own gives "404 Not Found"; 418, which ReasonOf does not
    // list, gives "418 " with nothing after the space.
    return std::to_string(FStatusCode) + " "
        + (FReasonString.empty() ? ReasonOf(FStatusCode) : FReasonString);
}

std::string TWebResponse::HeaderBlock() const
{
    // Content-Length is written even for an empty body, and the closing empty line ends the block.
    std::string block;
    if (!FContentType.empty())
        block += "Content-Type: " + FContentType + "\r\n";
    block += "Content-Length: " + std::to_string(FContent.size()) + "\r\n";
    for (const auto& [name, value] : FCustomHeaders)
        block += name + ": " + value + "\r\n";
    return block + "\r\n";
}

} // namespace webapp
