#include "platform/remoting/TDSSessionRunner.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSErrorReply.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerCallback.h"
#include "platform/remoting/TDSWireValues.h"
#include "platform/signin/TSignIn.h"

namespace remoting {

using protocol::TFrameKind;
using protocol::TValueKind;

TDSSessionRunner::TDSSessionRunner(TDSServer& server, std::unique_ptr<TDSChannel> channel)
    : FServer(server)
    , FChannel(std::move(channel))
    , FUser(FChannel->Peer().user)
{
    FChannel->SetBudget(&server.Budget());
}

TDSSessionRunner::TAfter TDSSessionRunner::ServeCalls(std::chrono::milliseconds backToBack) noexcept
{
    if (!ServeOne(backToBack))
        return FLost || FChannel->Broken() ? TAfter::Ended : TAfter::Quiet;
    while (!FLost && !FChannel->Broken())
        if (!ServeOne(backToBack))
            break;
    return FLost || FChannel->Broken() ? TAfter::Ended : TAfter::Served;
}

bool TDSSessionRunner::ServeOne(std::chrono::milliseconds wait) noexcept
{
    bool served = false;
    try {
        auto frame = FChannel->ReadRequestWithin(wait);
        if (!frame)
            return false;
        served = true;
        // Written once the call has given its place among the server's calls back, so that a client
        // that has its answer may always call again at once.
        FChannel->WriteFrame(Serve(*frame));
    } catch (...) {
        const auto reply = TDSErrorReply::ForCurrentException("tcp");
        FLost = reply.effect == TDSErrorReply::TEffect::Lost;
        if (!FLost)
            Reply(reply);
    }
    FChannel->EndOfCall(); // the call's values are gone by now
    return served || !FChannel->Broken();
}

void TDSSessionRunner::Finish() noexcept
{
    FChannel->Close(!FLost);
}

std::string TDSSessionRunner::Serve(const protocol::TFrame& frame)
{
    // Beyond the server's limit of calls at once the request is refused, and the client may try
    // again on the same connection.
    struct TCallSlot {
        TDSServer& server;
        const bool taken { server.TryBeginCall() };
        ~TCallSlot()
        {
            if (taken)
                server.EndCall();
        }
    } slot { FServer };
    if (!slot.taken)
        throw EServerBusy("The server is running its limit of " + std::to_string(FServer.MaxCalls)
            + " calls at once; try again later");
    switch (frame.kind) {
    case TFrameKind::Prepare:
        RequireSignIn();
        return Prepare(frame.body);
    case TFrameKind::Call:
        RequireSignIn();
        return Call(frame.body);
    case TFrameKind::SignIn:
        return SignIn(frame.body);
    default:
        FChannel->MarkBroken();
        throw EProtocolError(
            "Unexpected frame kind " + std::to_string(static_cast<int>(frame.kind)) + " from the client");
    }
}

std::string TDSSessionRunner::Prepare(std::string_view text)
{
    auto ref = FServer.FindMethod(text);
    protocol::TFrameWriter writer(TFrameKind::Signature);
    writer.U8(static_cast<std::uint8_t>(ref.method->params.size() + 1));
    for (auto kind : ref.method->params)
        writer.U8(static_cast<std::uint8_t>(kind));
    writer.U8(static_cast<std::uint8_t>(ref.method->result));
    return writer.Finish();
}

std::string TDSSessionRunner::Call(std::string_view body)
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
            callbacks.push_back(
                std::make_unique<TDSServerCallback>(*FChannel, static_cast<std::uint16_t>(i)));
            args.back().callback = callbacks.back().get();
        }
    }
    FChannel->ReleaseFrames(); // the frame's bytes are copied out
    auto result = FServer.Invoke(FSession, ref, args);
    args.clear();
    return TDSWireValues::ResultFrame(std::move(result));
}

// The connection is kept whatever the answer, so that a client told no may try again, as the
// throttle lets it.
std::string TDSSessionRunner::SignIn(std::string_view body)
{
    const auto message = protocol::ParseSignIn(body);
    if (FServer.SignIn) {
        if (FUser)
            throw EProtocolError("Already signed in");
        // On the call thread: the crypt holds this connection's call, no event loop.
        const auto verdict = FServer.SignIn->Check(message.name, message.password, FChannel->Peer().address);
        using TKind = signin::TVerdict::TKind;
        if (verdict.kind == TKind::Throttled)
            throw ESignInThrottled("Too many failed sign-ins from this address; try again in "
                + std::to_string(verdict.wait.count()) + " s");
        if (verdict.kind != TKind::Accepted)
            throw ESignInFailed("Wrong user name or password");
        FUser = verdict.user;
    }
    FChannel->ReleaseFrames();
    return TDSWireValues::ResultFrame(TDSValue {});
}

void TDSSessionRunner::RequireSignIn() const
{
    if (FServer.SignIn && !FUser)
        throw ESignInRequired("This server asks for a user name and password: sign in first");
}

void TDSSessionRunner::Reply(const TDSErrorReply& reply) noexcept
{
    // Marked first, so that a channel that must say so with the frame (the tunnel's last answer)
    // knows it is the last.
    if (reply.effect == TDSErrorReply::TEffect::EndsConnection)
        FChannel->MarkBroken();
    try {
        FChannel->WriteFrame(reply.Frame());
    } catch (...) {
        FChannel->MarkBroken();
    }
}

} // namespace remoting
