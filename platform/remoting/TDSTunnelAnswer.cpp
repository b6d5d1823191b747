/*
 * Builds the tunnel's answers in their few shapes and lists the header fields each one needs,
 * judged by which members are set.
 */
#include "platform/remoting/TDSTunnelAnswer.h"

#include "platform/remoting/TDSErrorReply.h"

namespace remoting {

std::vector<std::pair<std::string_view, std::string>> TDSTunnelAnswer::Fields() const
{
    // The names view string literals and the values are copies, so the list may outlive the
    // answer.
    std::vector<std::pair<std::string_view, std::string>> fields;
    fields.emplace_back("Cache-Control", "no-store");
    if (!contentType.empty())
        fields.emplace_back("Content-Type", contentType);
    if (sequence)
        fields.emplace_back("Remoting-Sequence", std::to_string(*sequence));
    if (!allow.empty())
        fields.emplace_back("Allow", allow);
    return fields;
}

TDSTunnelAnswer TDSTunnelAnswer::Frame(std::uint64_t sequence, std::string frame)
{
    return { 200, "application/octet-stream", std::move(frame), sequence, {} };
}

TDSTunnelAnswer TDSTunnelAnswer::NoFrame(std::uint64_t sequence)
{
    // With the content type empty, Fields writes no Content-Type for this bodiless status.
    return { 204, {}, {}, sequence, {} };
}

TDSTunnelAnswer TDSTunnelAnswer::Error(unsigned status, std::string_view message)
{
    auto response = TDSErrorReply::Response(status, message);
    // A refusal carries no sequence number, even when it answers a step.
    return { response.status, std::move(response.contentType), std::move(response.body), std::nullopt,
        std::move(response.allow) };
}

} // namespace remoting
