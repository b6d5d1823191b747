#pragma once

#include "platform/remoting/TDSFrameChannel.h"

#include <memory>

namespace remoting {

class TDSServer;
class TDSSession;
struct TDSErrorReply;

// Serves one connection on the thread that calls Run: prepare and call requests one after
// another, with the call-backs of a call on the same connection. The session, with every instance
// the connection made, lives exactly as long as Run. The frames come over a TCP socket, or over
// any other channel (WebSocket messages): the serving is the same.
class TDSTCPConnection {
public:
    TDSTCPConnection(TDSServer& server, boost::asio::ip::tcp::socket socket, std::size_t readChunk);
    TDSTCPConnection(TDSServer& server, std::unique_ptr<TDSChannel> channel);

    void SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io)
    {
        FChannel->SetTimeouts(idle, io);
    }
    void Run() noexcept;
    void Shutdown() noexcept { FChannel->Shutdown(); }

private:
    void Serve(TDSSession& session, const protocol::TFrame& frame);
    void Prepare(std::string_view text);
    void Call(TDSSession& session, std::string_view body);
    void Reply(const TDSErrorReply& reply) noexcept;

    TDSServer& FServer;
    std::unique_ptr<TDSChannel> FChannel;
};

} // namespace remoting
