/*
 * Runs one server method over a shared connection: Prepare fetches the parameter kinds,
 * ExecuteUpdate sends the inputs, answers call-backs until another kind of frame comes, and stores
 * the result. Replies of an unexpected kind end in RaiseReply. Frame bodies are views that last
 * only until the next exchange, so each is parsed or copied before another frame is sent.
 */
#include "platform/remoting/TDBXCommand.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXConnection.h"

namespace remoting {

using protocol::TFrameKind;
using protocol::TValueKind;

namespace {

// An Error frame is a regular answer, so the connection stays open for the next command. Another
// kind means that the two sides are out of step, so the connection is closed.
[[noreturn]] void RaiseReply(TDBXConnection& connection, const protocol::TFrame& frame, const char* expected)
{
    if (frame.kind == TFrameKind::Error) {
        auto error = protocol::ParseError(frame.body);
        throw ERemoteException(std::string(error.className), std::string(error.message));
    }
    connection.Close();
    throw EProtocolError(std::string("Expected ") + expected + " from the server, got frame kind "
        + std::to_string(static_cast<int>(frame.kind)));
}

} // namespace

TDBXParameter& TDBXParameterList::operator[](std::size_t ordinal)
{
    if (ordinal >= FItems.size())
        throw TDBXError("No parameter at ordinal " + std::to_string(ordinal) + "; the command has "
            + std::to_string(FItems.size()) + (FItems.empty() ? " (is it prepared?)" : ""));
    return FItems[ordinal];
}

TDBXCommand::TDBXCommand(TDBXConnection& connection)
    : FConnection(connection)
{ }

void TDBXCommand::Prepare()
{
    if (CommandType != ServerMethod)
        throw TDBXError("Unsupported command type \"" + CommandType + "\"; use \"" + ServerMethod + "\"");
    auto frame = FConnection.Exchange(protocol::TFrameWriter(TFrameKind::Prepare).Bytes(Text).Finish());
    if (frame.kind != TFrameKind::Signature)
        RaiseReply(FConnection, frame, "a signature");
    auto kinds = protocol::ParseSignature(frame.body);
    // Replaced only after a signature has been parsed: a refused Prepare leaves the earlier
    // parameters and text in place.
    FParameters.FItems.clear();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        FParameters.FItems.emplace_back(kinds[i], "Parameter " + std::to_string(i) + " of " + Text);
    FPreparedText = Text;
    FPrepared = true;
}

void TDBXCommand::ExecuteUpdate()
{
    // A changed Text prepares again, which drops the values already set in the old parameters.
    if (!FPrepared || FPreparedText != Text)
        Prepare();
    // The result is last: a signature of three kinds gives 2 inputs, at ordinals 0 and 1, and the
    // result goes to ordinal 2.
    auto inputs = FParameters.Count() - 1;
    protocol::TFrameWriter call(TFrameKind::Call);
    call.ShortString(Text).U16(static_cast<std::uint16_t>(inputs));
    for (std::size_t i = 0; i < inputs; ++i)
        FParameters[i].Value().WriteTo(call);
    auto frame = FConnection.Exchange(call.Finish());
    while (frame.kind == TFrameKind::Callback)
        frame = FConnection.Exchange(AnswerTo(frame.body));
    if (frame.kind != TFrameKind::Result)
        RaiseReply(FConnection, frame, "a result");
    FParameters[inputs].Value().SetFromWire(protocol::ParseResult(frame.body));
}

std::string TDBXCommand::AnswerTo(std::string_view body)
{
    std::string answer;
    // The server is waiting for a reply, so a failure caught here travels back as an Error frame
    // instead of ending the call on this side.
    try {
        auto request = protocol::ParseCallback(body);
        auto arg = protocol::ParseJSON(request.json);
        std::size_t ordinal = request.ordinal;
        // The + 1 keeps the result out: of three parameters, only ordinals 0 and 1 can name a
        // call-back.
        auto* callback
            = ordinal + 1 < FParameters.Count() && FParameters[ordinal].Value().Kind() == TValueKind::Callback
            ? FParameters[ordinal].Value().GetCallbackValue()
            : nullptr;
        if (!callback)
            throw TDBXError("No call-back at ordinal " + std::to_string(ordinal));
        auto result = callback->Execute(arg);
        answer = protocol::TFrameWriter(TFrameKind::Answer).JSON(result).Finish();
    } catch (const rtl::Exception& e) {
        answer = protocol::ErrorFrame(e.ClassName(), e.Message());
    } catch (const std::exception& e) {
        answer = protocol::ErrorFrame("Exception", e.what());
    }
    return answer;
}

} // namespace remoting
