#include "platform/remoting/TDSTunnelChannel.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSTunnelSession.h"

namespace remoting {

TDSTunnelChannel::TDSTunnelChannel(std::shared_ptr<TDSTunnelSession> session)
    : FSession(std::move(session))
{ }

TDSTunnelChannel::~TDSTunnelChannel()
{
    FSession->Close();
}

void TDSTunnelChannel::WaitForRequest(boost::asio::io_context& loop, TReady ready)
{
    FSession->WaitForFrame(loop, std::move(ready));
}

void TDSTunnelChannel::CancelWait() noexcept
{
    FSession->CancelWait();
}

std::optional<protocol::TFrame> TDSTunnelChannel::ReadWithin(std::chrono::milliseconds firstByte, bool quiet)
{
    std::optional<std::string> bytes;
    try {
        bytes = FSession->TakeFrame(firstByte);
    } catch (...) {
        FBroken = true;
        throw;
    }
    if (!bytes) {
        if (quiet)
            return std::nullopt;
        FBroken = true;
        throw EConnectionLost(
            "Timed out after " + std::to_string(firstByte.count()) + " ms waiting for the peer");
    }
    // A step carries exactly one frame (the session made sure), so it is whole at once.
    FDecoder.Adopt(std::move(*bytes));
    CountLargeFrame();
    auto frame = NextFrame();
    if (!frame) {
        FBroken = true;
        throw EProtocolError("A step's body holds no whole frame");
    }
    return frame;
}

void TDSTunnelChannel::Write(const std::string& frame)
{
    // A frame written once the channel is broken is the session's last: it ends with that answer,
    // as a TCP connection is closed after it, and no step can slip in between.
    FSession->PutFrame(frame, Broken());
}

void TDSTunnelChannel::Shutdown() noexcept
{
    FSession->End();
}

void TDSTunnelChannel::Close(bool) noexcept
{
    EndOfCall();
    FSession->Close();
}

} // namespace remoting
