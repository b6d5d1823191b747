#pragma once

#include "platform/remoting/TDSChannel.h"
#include "platform/remoting/TDSDeadlineStream.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

namespace remoting {

// The protocol's frames over a WebSocket connection, server side: each binary message carries
// exactly one frame, with the same limits as over TCP (frame size, deadlines, the budget for
// large frames). A text message, a message that holds less or more than one frame, or a frame
// whose header is bad fails with EProtocolError and breaks the channel. A ping is answered and
// begins no request; a close frame with a code that no peer may send is answered with 1002.
class TDSWebSocketChannel : public TDSChannel {
public:
    using TRequest = boost::beast::http::request<boost::beast::http::string_body>;

    // With TLS state, the messages go inside TLS (wss://).
    explicit TDSWebSocketChannel(boost::asio::ip::tcp::socket socket, std::shared_ptr<ssl_st> tls = {});

    // Answers the upgrade request, already read and checked, with the switch to WebSocket.
    void Accept(const TRequest& request);

    // A close code the peer may send: 1000-1003, 1007-1014 and 3000-4999; the others are reserved
    // or are never sent on the wire.
    static bool SendableCloseCode(unsigned code);

    boost::asio::ip::tcp::socket& Socket() { return FStream.next_layer().Socket(); }
    void WaitForRequest(boost::asio::io_context& loop, TReady ready) override;
    void CancelWait() noexcept override;
    void MoveTo(boost::asio::io_context& context) override { FStream.next_layer().MoveTo(context); }
    void ReleaseIdle() noexcept override
    {
        TDSChannel::ReleaseIdle();
        FStream.next_layer().ReleaseIdle();
    }
    void Shutdown() noexcept override;
    void Close(bool drain = false) noexcept override;

protected:
    std::optional<protocol::TFrame> ReadWithin(std::chrono::milliseconds firstByte, bool quiet) override;
    void Write(const std::string& frame) override;

private:
    // Raised from the control callback on a close frame with a code no peer may send.
    struct TBadCloseCode { };

    protocol::TFrame ReadMessage();
    void OnControl(boost::beast::websocket::frame_type kind);
    [[noreturn]] void Fail(const boost::system::error_code& ec);
    void RefuseClose() noexcept;

    boost::beast::websocket::stream<TDSDeadlineStream> FStream;
    std::size_t FChunk { 4096 }; // grows for large messages
};

} // namespace remoting
