#pragma once

#include "platform/remoting/TDSChannel.h"

#include <memory>

namespace remoting {

class TDSTunnelSession;

// The protocol's frames over the HTTP tunnel, server side: a channel without a socket, whose client
// frames come in the bodies of steps and whose server frames go out in their answers (see
// TDSTunnelSession). So the same session runner serves it, under the same supervisor, as a TCP
// connection: it waits idle on an event loop for the step that brings its next request, a call
// runs on a thread of its own, and a call-back's answer must come within the io timeout, or the
// call fails as over a TCP connection whose client went away. Closing it ends the session.
class TDSTunnelChannel : public TDSChannel {
public:
    explicit TDSTunnelChannel(std::shared_ptr<TDSTunnelSession> session);
    ~TDSTunnelChannel() override;

    void WaitForRequest(boost::asio::io_context& loop, TReady ready) override;
    void CancelWait() noexcept override;
    void MoveTo(boost::asio::io_context&) override { } // no socket to move
    void Shutdown() noexcept override;
    void Close(bool drain = false) noexcept override;

protected:
    std::optional<protocol::TFrame> ReadWithin(std::chrono::milliseconds firstByte, bool quiet) override;
    void Write(const std::string& frame) override;

private:
    std::shared_ptr<TDSTunnelSession> FSession;
};

} // namespace remoting
