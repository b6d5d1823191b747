/*
 * Makes a call-back a round trip inside the running call: one Callback frame goes out with the
 * ordinal and the JSON, and the next frame read must be its answer.
 */
#include "platform/remoting/TDSServerCallback.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSChannel.h"

namespace remoting {

using protocol::TFrameKind;

boost::json::value TDSServerCallback::Execute(const boost::json::value& arg)
{
    FChannel.WriteFrame(protocol::TFrameWriter(TFrameKind::Callback).U16(FOrdinal).JSON(arg).Finish());
    auto frame = FChannel.ReadFrame();
    switch (frame.kind) {
    case TFrameKind::Answer:
        return protocol::ParseJSON(frame.body);
    case TFrameKind::Error: {
        auto error = protocol::ParseError(frame.body);
        throw ERemoteException(std::string(error.className), std::string(error.message));
    }
    default:
        // Any other kind means the two sides are out of step, so the channel is given up; an Error
        // answer leaves it usable.
        FChannel.MarkBroken();
        throw EProtocolError("Expected the answer to a call-back, got frame kind "
            + std::to_string(static_cast<int>(frame.kind)));
    }
}

} // namespace remoting
