#pragma once

#include "platform/remoting/TDBXChannel.h"
#include "platform/remoting/TDSClientStream.h"

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace remoting {

// A client connection's frames through a server's HTTP tunnel (docs/remoting-protocol.md, "Over
// HTTP"): a session opened by one request, then one POST per client frame, answered with the
// server's next frame, on one kept-alive connection. A long-poll answer without a frame (204) is
// asked again with the same sequence number; so is a request whose connection dropped (a proxy
// closed it, or the answer was lost), on a new connection, so that nothing runs twice. The read
// timeout bounds the whole wait for a frame, polls included, as over TCP. The session ends with a
// DELETE when the channel goes. With a user name, every request carries it and the password in
// Basic authentication, since the server checks each one.
class TDBXTunnelChannel : public TDBXChannel {
public:
    // How long the end of a session waits for its answer at most: an unended session ends by
    // itself on the server after its idle time, so closing never waits long for a server that does
    // not answer.
    static constexpr std::chrono::seconds EndWait { 2 };

    // Opens the session at <urlPath>/remoting/tunnel. Fails with TDBXError when no connection can
    // be made or the server has no tunnel there, and with the server's refusal otherwise: a sign-in
    // refused (401) or slowed down (429) as ERemoteException of class "ESignInFailed" (or
    // "ESignInRequired" when no user name was given) or "ESignInThrottled", with the server's text.
    TDBXTunnelChannel(std::string host, std::uint16_t port, std::string_view urlPath,
        std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls = {},
        const TDBXSignInSettings& signIn = {});
    ~TDBXTunnelChannel() override;

    protocol::TFrame Exchange(const std::string& frame) override;

    // The tunnel's path under a mount prefix: "" and "/" give "/remoting/tunnel", "app" and
    // "/app/" give "/app/remoting/tunnel". A prefix that is no plain path fails with TDBXError.
    static std::string TunnelPath(std::string_view urlPath);

private:
    using TClock = std::chrono::steady_clock;
    using TDeadline = std::optional<TClock::time_point>;
    using TResponse = boost::beast::http::response<boost::beast::http::string_body>;

    struct TRequest {
        boost::beast::http::verb method;
        const std::string& target;
        std::uint64_t sequence; // 0: none
        std::string_view body;
    };

    enum class TFailure { None, Dropped, TimedOut, NotHTTP };

    void Connect();
    void OpenSession();
    void EndSession() noexcept;
    // The request's answer; a connection that drops is made again once and the request sent again.
    TResponse Send(const TRequest& request, TDeadline deadline);
    TFailure TrySend(const TRequest& request, TDeadline deadline, TResponse& response);
    void Disconnect() noexcept;
    TDeadline DeadlineFrom(TClock::time_point start, std::chrono::milliseconds wait) const;
    [[noreturn]] void Refused(const TResponse& response) const;
    const char* RefusalClass(boost::beast::http::status status) const;

    std::string FHost;
    std::uint16_t FPort;
    std::string FPeer; // host:port, for messages
    std::string FTunnelPath;
    std::string FSessionPath; // empty until the session is open, and once it has ended
    std::chrono::milliseconds FReadTimeout;
    TDBXTLSSettings FTLSSettings;
    TDBXSignInSettings FSignIn;
    std::string FAuthorization; // the Authorization field of every request; empty without a user
    std::uint64_t FSequence { 0 };
    boost::asio::io_context FIO;
    std::shared_ptr<boost::asio::ssl::context> FTLS; // HTTPS when set
    std::optional<TDSClientStream> FStream; // the kept-alive connection, while there is one
    boost::beast::flat_buffer FBuffer;
    std::string FAnswer; // the last frame answered, which the returned frame points into
};

} // namespace remoting
