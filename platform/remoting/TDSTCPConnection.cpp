/*
 * Serves the requests of one connection in a blocking loop, until the peer is lost or the channel
 * is broken. Run reads a frame, Serve passes it to Prepare or Call by its kind, and each of these
 * writes its own answer. Errors travel as exceptions up to Run, which answers them through Reply.
 * The channel's broken mark is the signal that ends the loop from below.
 */
#include "platform/remoting/TDSTCPConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSErrorReply.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerCallback.h"
#include "platform/remoting/TDSWireValues.h"

namespace remoting {

using protocol::TFrameKind;
using protocol::TValueKind;

TDSTCPConnection::TDSTCPConnection(
    TDSServer& server, boost::asio::ip::tcp::socket socket, std::size_t readChunk)
    : TDSTCPConnection(server, std::make_unique<TDSFrameChannel>(std::move(socket), readChunk))
{ }

TDSTCPConnection::TDSTCPConnection(TDSServer& server, std::unique_ptr<TDSChannel> channel)
    : FServer(server)
    , FChannel(std::move(channel))
{
    FChannel->SetBudget(&server.Budget());
}

void TDSTCPConnection::Run() noexcept
{
    // Made outside the loop, so that what one call leaves in the session is there for the next.
    TDSSession session;
    bool lost = false;
    while (!lost && !FChannel->Broken()) {
        try {
            Serve(session, FChannel->ReadRequest());
        } catch (...) {
            const auto reply = TDSErrorReply::ForCurrentException("tcp");
            lost = reply.effect == TDSErrorReply::TEffect::Lost;
            if (!lost)
                Reply(reply);
        }
        FChannel->EndOfCall(); // the call's values are gone by now
    }
    // Ended by an error frame of ours (a refused or bad frame): let the client read it.
    FChannel->Close(!lost);
}

void TDSTCPConnection::Serve(TDSSession& session, const protocol::TFrame& frame)
{
    switch (frame.kind) {
    case TFrameKind::Prepare:
        return Prepare(frame.body);
    case TFrameKind::Call:
        return Call(session, frame.body);
    default:
        // Marked before the throw, so that Run's loop ends once the error is answered, whatever
        // effect the reply carries.
        FChannel->MarkBroken();
        throw EProtocolError(
            "Unexpected frame kind " + std::to_string(static_cast<int>(frame.kind)) + " from the client");
    }
}

void TDSTCPConnection::Prepare(std::string_view text)
{
    auto ref = FServer.FindMethod(text);
    protocol::TFrameWriter writer(TFrameKind::Signature);
    // The count includes the result: a method with two parameters writes 3, then the two kinds,
    // then the kind of the result.
    writer.U8(static_cast<std::uint8_t>(ref.method->params.size() + 1));
    for (auto kind : ref.method->params)
        writer.U8(static_cast<std::uint8_t>(kind));
    writer.U8(static_cast<std::uint8_t>(ref.method->result));
    FChannel->WriteFrame(writer.Finish());
}

void TDSTCPConnection::Call(TDSSession& session, std::string_view body)
{
    // The frame's bytes are only valid until the next read, and call-backs read: copy the
    // arguments out first.
    auto call = protocol::ParseCall(body);
    auto ref = FServer.FindMethod(call.text);
    std::vector<TDSValue> args;
    std::vector<std::unique_ptr<TDSServerCallback>> callbacks;
    args.reserve(call.args.size());
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        args.push_back(TDSWireValues::FromWire(call.args[i]));
        if (args.back().kind == TValueKind::Callback) {
            // The argument holds a bare pointer; `callbacks` owns the object until Call returns.
            // The index is the argument's position: a call-back passed second gets 1.
            callbacks.push_back(
                std::make_unique<TDSServerCallback>(*FChannel, static_cast<std::uint16_t>(i)));
            args.back().callback = callbacks.back().get();
        }
    }
    FChannel->ReleaseFrames(); // the frame's bytes are copied out
    auto result = FServer.Invoke(session, ref, args);
    args.clear();
    FChannel->WriteFrame(TDSWireValues::ResultFrame(std::move(result)));
}

// Run calls this from its catch block, so nothing may escape: an answer that cannot be written
// marks the channel broken instead. For EndsConnection the mark comes after the write, so that the
// error frame goes out first.
void TDSTCPConnection::Reply(const TDSErrorReply& reply) noexcept
{
    try {
        FChannel->WriteFrame(reply.Frame());
    } catch (...) {
        FChannel->MarkBroken();
    }
    if (reply.effect == TDSErrorReply::TEffect::EndsConnection)
        FChannel->MarkBroken();
}

} // namespace remoting
