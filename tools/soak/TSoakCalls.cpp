#include "tools/soak/TSoakCalls.h"

#include "tools/soak/TSoakText.h"

#include <boost/json/parse.hpp>
#include <optional>
#include <stdexcept>

namespace soak {

namespace asio = boost::asio;
using asio::awaitable;
using remoting::protocol::TFrameKind;
using remoting::protocol::TFrameWriter;
using remoting::protocol::TValueKind;

namespace {

constexpr std::string_view WordsCommand = "TServerMethods.ReverseWordsInStream";
constexpr std::string_view ReverseCommand = "TServerMethods.ReverseString";

void CheckCallback(const TOwnedFrame& frame, const TSoakText::TWord& word)
{
    auto callback = remoting::protocol::ParseCallback(frame.body);
    if (callback.ordinal != 0)
        throw TWrongAnswer { "call-back for ordinal " + std::to_string(callback.ordinal) };
    auto value = boost::json::parse(callback.json);
    const auto* object = value.if_object();
    if (!object || object->size() != 2 || object->begin()->key() != "Original"
        || std::next(object->begin())->key() != "Reverse")
        throw TWrongAnswer { "call-back argument " + std::string(callback.json) };
    if (object->at("Original") != word.original.c_str() || object->at("Reverse") != word.reversed.c_str())
        throw TWrongAnswer { "call-back for \"" + word.original + "\" was " + std::string(callback.json) };
}

// Everything but false goes on; the answers vary so that the server's reading of them is checked too.
std::string_view GoOn(std::mt19937& random)
{
    static constexpr std::string_view answers[] = { "true", "null", "1", "\"go\"", "{}", "[]" };
    return answers[random() % std::size(answers)];
}

} // namespace

std::string WordsCall(const std::string& text)
{
    return TFrameWriter(TFrameKind::Call)
        .ShortString(WordsCommand)
        .U16(2)
        .Value(TValueKind::Callback, {})
        .Value(TValueKind::Stream, text)
        .Finish();
}

std::string ReverseCall(const std::string& value)
{
    return TFrameWriter(TFrameKind::Call)
        .ShortString(ReverseCommand)
        .U16(1)
        .Value(TValueKind::String, value)
        .Finish();
}

std::string AnswerFrame(std::string_view json)
{
    return TFrameWriter(TFrameKind::Answer).Bytes(json).Finish();
}

[[noreturn]] void ServerError(const TOwnedFrame& frame)
{
    auto error = remoting::protocol::ParseError(frame.body);
    throw std::runtime_error(
        "server error " + std::string(error.className) + ": " + std::string(error.message));
}

awaitable<void> ReverseWords(
    TSoakContext& context, TSoakLink& link, const TSoakText& text, std::mt19937& random)
{
    const auto& words = text.Words();
    std::optional<std::size_t> stop;
    if (random() % 3 == 0)
        stop = random() % words.size();
    co_await link.Write(WordsCall(text.Text()), context.ioTimeout);
    for (std::size_t seen = 0;;) {
        auto frame = co_await link.Read(context.ioTimeout);
        if (frame.kind == TFrameKind::Error)
            ServerError(frame);
        if (frame.kind == TFrameKind::Result) {
            auto result = remoting::protocol::ParseResult(frame.body);
            const auto expectedWords = stop ? *stop + 1 : words.size();
            if (seen != expectedWords)
                throw TWrongAnswer { "result after " + std::to_string(seen) + " call-backs, not "
                    + std::to_string(expectedWords) };
            if (result.kind != TValueKind::Stream || result.bytes != text.Expected(stop))
                throw TWrongAnswer { "ReverseWordsInStream result differs from the reference" };
            co_return;
        }
        if (frame.kind != TFrameKind::Callback || seen >= words.size())
            throw TWrongAnswer { "unexpected frame kind " + std::to_string(static_cast<int>(frame.kind)) };
        CheckCallback(frame, words[seen]);
        ++context.stats.Callbacks;
        const bool last = stop && seen == *stop;
        ++seen;
        co_await link.Write(AnswerFrame(last ? "false" : GoOn(random)), context.ioTimeout);
    }
}

awaitable<void> ReverseString(TSoakContext& context, TSoakLink& link, std::mt19937& random)
{
    auto expected = TReverseCase::Make(random, false);
    co_await link.Write(ReverseCall(expected.value), context.ioTimeout);
    auto frame = co_await link.Read(context.ioTimeout);
    if (frame.kind == TFrameKind::Error)
        ServerError(frame);
    if (frame.kind != TFrameKind::Result)
        throw TWrongAnswer { "ReverseString answered with frame kind "
            + std::to_string(static_cast<int>(frame.kind)) };
    auto result = remoting::protocol::ParseResult(frame.body);
    if (result.kind != TValueKind::String || result.bytes != expected.reversed)
        throw TWrongAnswer { "ReverseString of \"" + expected.value + "\" gave \"" + std::string(result.bytes)
            + "\"" };
}

} // namespace soak
