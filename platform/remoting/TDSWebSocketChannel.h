#pragma once

#include "platform/remoting/TDSChannel.h"
#include "platform/remoting/TDSDeadlineStream.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace remoting {

// The protocol's frames over a WebSocket connection, server side: each binary message carries
// exactly one frame, with the same limits as over TCP (frame size, deadlines, the budget for
// large frames). A text message, a message that holds less or more than one frame, or a frame
// whose header is bad fails with EProtocolError and breaks the channel.
class TDSWebSocketChannel : public TDSChannel {
public:
    using TRequest = boost::beast::http::request<boost::beast::http::string_body>;

    explicit TDSWebSocketChannel(boost::asio::ip::tcp::socket socket);

    // Answers the upgrade request, already read and checked, with the switch to WebSocket.
    void Accept(const TRequest& request);

    protocol::TFrame ReadFrame() override;
    protocol::TFrame ReadRequest() override;
    void WriteFrame(const std::string& frame) override;
    void SetTimeouts(std::chrono::milliseconds idle, std::chrono::milliseconds io) override;
    void SetBudget(TDSByteBudget* budget) override { FBudget = budget; }
    void EndOfCall() noexcept override;
    void ReleaseFrames() override { FDecoder.Compact(); }
    bool Broken() const override { return FBroken; }
    void MarkBroken() override { FBroken = true; }
    void Shutdown() noexcept override;
    void Close(bool drain = false) noexcept override;

private:
    protocol::TFrame Read(std::chrono::milliseconds firstByteTimeout);
    [[noreturn]] void Fail(const boost::system::error_code& ec);
    void TakeBudgetFor(std::size_t length);

    boost::beast::websocket::stream<TDSDeadlineStream> FStream;
    TDSFrameDecoder FDecoder;
    std::size_t FChunk { 4096 }; // grows for large messages
    std::chrono::milliseconds FIdleTimeout { 0 };
    std::chrono::milliseconds FTimeout { 0 };
    bool FBroken { false };
    TDSByteBudget* FBudget { nullptr };
    std::size_t FHeld { 0 }; // taken from the budget for the call in hand
};

} // namespace remoting
