#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/tests/TTunnelClient.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The server methods' calls and answers through the HTTP tunnel, for the tests of every host that
// serves them over it: each host must answer them alike.
namespace service::test {

using remoting::test::TTunnelClient;

inline constexpr auto WordsMethod = "TServerMethods.ReverseWordsInStream";

inline std::string WordsCall(const std::string& text)
{
    using remoting::protocol::TValueKind;
    return TTunnelClient::Call(WordsMethod, { { TValueKind::Callback, "" }, { TValueKind::Stream, text } });
}

inline std::string ReverseCall(const std::string& text)
{
    using remoting::protocol::TValueKind;
    return TTunnelClient::Call("TServerMethods.ReverseString", { { TValueKind::String, text } });
}

// What a step's answer says, for comparing: "Callback {...}", "Result <bytes>", "Error <class>: <text>",
// or its status and body when it carries no frame.
inline std::string Said(const TTunnelClient::TReply& reply)
{
    using remoting::protocol::TFrameKind;
    if (reply.status != 200)
        return "status " + std::to_string(reply.status) + " " + reply.body;
    const auto& frame = reply.body;
    const auto body = frame.substr(5);
    switch (TTunnelClient::KindOf(frame)) {
    case TFrameKind::Callback:
        return "Callback " + body.substr(2);
    case TFrameKind::Result:
        return "Result " + body.substr(5);
    case TFrameKind::Signature:
        return "Signature " + std::to_string(body.size() - 1);
    case TFrameKind::Error: {
        const auto error = remoting::protocol::ParseError(body);
        return "Error " + std::string(error.className) + ": " + std::string(error.message);
    }
    default:
        return "frame of kind " + std::to_string(frame.size() > 4 ? frame[4] : -1);
    }
}

// The word stream, with the answers in turn (the last one again once they run out): what its last
// step said, and the number of call-backs. Every call-back must come with the number of its step.
inline std::string RunWords(TTunnelClient& client, const std::string& id, std::uint64_t& sequence,
    const std::string& text, const std::vector<std::string>& answers, int* callbacks)
{
    auto reply = client.Step(id, ++sequence, WordsCall(text));
    for (*callbacks = 0; TTunnelClient::KindOf(reply.body) == remoting::protocol::TFrameKind::Callback;
         ++*callbacks) {
        EXPECT_EQ(reply.sequence, std::to_string(sequence));
        const auto& answer = answers[std::min<std::size_t>(*callbacks, answers.size() - 1)];
        reply = client.Step(id, ++sequence, TTunnelClient::Answer(answer));
    }
    return Said(reply);
}

} // namespace service::test
