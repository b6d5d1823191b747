/*
 * Carries frames as HTTP requests within a tunnel session. The constructor connects and opens the
 * session, Exchange posts a frame to the session's path and polls until one comes back, and the
 * destructor deletes the session. Requests go through Send, which connects again when FStream is
 * empty and repeats a dropped request once, while TrySend does the actual writing and reading.
 * FSequence numbers the exchanges, so that polls and repeats count as the same step. FSessionPath
 * is empty whenever there is no session to end, and FAnswer keeps the bytes of the last frame
 * returned.
 */
#include "platform/remoting/TDBXTunnelChannel.h"

#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/json/parse.hpp>
#include <openssl/evp.h>

namespace remoting {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view SequenceField = "Remoting-Sequence";
constexpr std::size_t SessionIdLength = 48;

// Leaves out '?', '#', spaces and line breaks, which would end the path or the request line early.
bool IsPathCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("/-._~%!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

// The id becomes part of the path of later requests, so nothing but 48 lower-case hex digits is
// accepted.
bool IsSessionId(std::string_view id)
{
    return id.size() == SessionIdLength && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

// The "error" text of a refusal's JSON body, else the status line.
std::string RefusalText(const http::response<http::string_body>& response)
{
    // With an error code, parse does not throw on a body that is not JSON, such as an HTML page;
    // the text is then like "HTTP 502 Bad Gateway".
    boost::system::error_code ec;
    auto body = boost::json::parse(response.body(), ec);
    if (!ec && body.is_object())
        if (const auto* error = body.get_object().if_contains("error"); error && error->is_string())
            return std::string(error->get_string());
    return "HTTP " + std::to_string(response.result_int()) + " " + std::string(response.reason());
}

// "Basic " and base64 of "name:password" (RFC 7617), the bytes as given: UTF-8.
std::string BasicAuthorization(const TDBXSignInSettings& signIn)
{
    std::string credentials = signIn.user;
    credentials += ':';
    credentials += signIn.password;
    std::string field = "Basic ";
    const std::size_t at = field.size();
    // Base64 makes 4 characters of every 3 bytes begun: "a:b" needs 4, "a:bc" needs 8. The count
    // returned leaves out the closing zero, so the second resize cuts it off.
    field.resize(at + 4 * ((credentials.size() + 2) / 3) + 1); // EVP_EncodeBlock ends it with a zero
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(field.data() + at),
        reinterpret_cast<const unsigned char*>(credentials.data()), static_cast<int>(credentials.size()));
    field.resize(at + static_cast<std::size_t>(written));
    return field;
}

std::string HostField(const std::string& host, std::uint16_t port)
{
    // A colon in the host is taken for an IPv6 address, which needs brackets to set it apart from
    // the port: ::1 and 8080 give [::1]:8080.
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

} // namespace

// "app", "/app" and "/app/" all give "/app/remoting/tunnel"; an empty path and "/" give
// "/remoting/tunnel".
std::string TDBXTunnelChannel::TunnelPath(std::string_view urlPath)
{
    if (!std::all_of(urlPath.begin(), urlPath.end(), IsPathCharacter))
        throw TDBXError("URLPath \"" + std::string(urlPath) + "\" is not a plain path (such as /app)");
    std::string prefix(urlPath);
    while (!prefix.empty() && prefix.back() == '/')
        prefix.pop_back();
    if (!prefix.empty() && prefix.front() != '/')
        prefix.insert(prefix.begin(), '/');
    return prefix + "/remoting/tunnel";
}

// FPeer is built from FHost because host has been moved from by then, so FHost must stay declared
// before FPeer. A bad urlPath fails in the initialisers, before any connection is tried.
TDBXTunnelChannel::TDBXTunnelChannel(std::string host, std::uint16_t port, std::string_view urlPath,
    std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls, const TDBXSignInSettings& signIn)
    : FHost(std::move(host))
    , FPort(port)
    , FPeer(PeerName(FHost, port))
    , FTunnelPath(TunnelPath(urlPath))
    , FReadTimeout(readTimeout)
    , FTLSSettings(tls)
    , FSignIn(signIn)
    , FAuthorization(signIn.user.empty() ? std::string() : BasicAuthorization(signIn))
{
    if (tls.enabled) {
        try {
            FTLS = net::TTLSPolicy::ClientContext(tls.caFile);
        } catch (const net::ETLSSetup& e) {
            throw ETLSError(e.what());
        }
    }
    Connect();
    OpenSession();
}

// Send calls this again after a lost connection, so ConnectTo repeats its check on clear-text
// passwords for every new one.
void TDBXTunnelChannel::Connect()
{
    FStream.emplace(ConnectTo(FIO, FHost, FPort, FTLSSettings, FSignIn), FHost, FTLS, FReadTimeout);
}

TDBXTunnelChannel::~TDBXTunnelChannel()
{
    EndSession();
    Disconnect();
}

void TDBXTunnelChannel::OpenSession()
{
    // Sequence 0 stands for a request outside the numbered steps; TrySend then sends neither the
    // sequence field nor a content type.
    const auto response
        = Send({ http::verb::post, FTunnelPath, 0, {} }, DeadlineFrom(TClock::now(), FReadTimeout));
    if (response.result() == http::status::not_found)
        throw TDBXError("The server at " + FPeer + " has no Remoting tunnel at " + FTunnelPath + " ("
            + RefusalText(response) + ")");
    if (response.result() != http::status::created)
        Refused(response);
    boost::system::error_code ec;
    auto body = boost::json::parse(response.body(), ec);
    const auto* session = !ec && body.is_object() ? body.get_object().if_contains("session") : nullptr;
    if (!session || !session->is_string() || !IsSessionId(session->get_string()))
        throw EProtocolError("The server at " + FPeer + " opened a tunnel session without a valid id");
    FSessionPath = FTunnelPath + "/" + std::string(session->get_string());
}

void TDBXTunnelChannel::EndSession() noexcept
{
    if (FSessionPath.empty())
        return;
    // A read timeout of zero waits for ever, which must not hold up the destructor, so EndWait
    // applies then; otherwise the shorter of the two does.
    const auto wait = FReadTimeout.count() > 0 ? std::min<std::chrono::milliseconds>(FReadTimeout, EndWait)
                                               : std::chrono::milliseconds(EndWait);
    try {
        Send({ http::verb::delete_, FSessionPath, 0, {} }, DeadlineFrom(TClock::now(), wait));
    } catch (...) {
        // The server is gone or does not answer: the session ends there by itself.
    }
    FSessionPath.clear();
}

protocol::TFrame TDBXTunnelChannel::Exchange(const std::string& frame)
{
    const auto sequence = ++FSequence;
    // One deadline covers all polls of this step, so a server that keeps answering "no content"
    // cannot stretch the wait beyond the read timeout.
    const auto deadline = DeadlineFrom(TClock::now(), FReadTimeout);
    std::string_view body = frame;
    for (;;) {
        auto response = Send({ http::verb::post, FSessionPath, sequence, body }, deadline);
        if (response.result() == http::status::no_content) {
            body = {}; // no frame yet: ask again for the same one, which the server already has
            continue;
        }
        if (response.result() == http::status::not_found) {
            // The session is already gone, and an empty path keeps EndSession from asking to
            // delete it.
            FSessionPath.clear();
            throw EConnectionLost("The server ended the tunnel session (" + RefusalText(response) + ")");
        }
        if (response.result() != http::status::ok)
            Refused(response);
        // An answer without the field is accepted; one with another number belongs to a different
        // step and must not be returned for this one.
        if (const auto echoed = response[SequenceField];
            !echoed.empty() && echoed != std::to_string(sequence))
            throw EProtocolError("The server answered step " + std::to_string(sequence)
                + " of the tunnel with step " + std::string(echoed));
        FAnswer = std::move(response.body());
        return TDSFrameDecoder::Whole(FAnswer);
    }
}

TDBXTunnelChannel::TResponse TDBXTunnelChannel::Send(const TRequest& request, TDeadline deadline)
{
    // Two attempts at most, both under the caller's deadline: a first drop leads to a new
    // connection, a second one is final.
    for (int attempt = 0;; ++attempt) {
        if (!FStream) {
            try {
                Connect();
            } catch (const TDBXError& e) {
                throw EConnectionLost("Connection lost, and no new one could be made: " + e.Message());
            }
        }
        TResponse response;
        switch (TrySend(request, deadline, response)) {
        case TFailure::None:
            // The server will not take another request on this connection, so the next Send starts
            // with a new one instead of failing on it.
            if (!response.keep_alive())
                Disconnect();
            return response;
        case TFailure::TimedOut:
            // The answer may still arrive late, and on a reused connection it would be read as the
            // next request's.
            Disconnect();
            throw EConnectionLost(
                "Timed out after " + std::to_string(FReadTimeout.count()) + " ms waiting for the peer");
        case TFailure::NotHTTP:
            Disconnect();
            throw EProtocolError("The server at " + FPeer
                + " did not answer in HTTP: this is not its HTTP port; connect to the port of its HTTP "
                  "service instead (8080 unless the server was told otherwise)");
        case TFailure::Dropped:
            Disconnect();
            if (attempt > 0)
                throw EConnectionLost("Connection closed by the peer");
            break; // once more on a new connection, with the same sequence number
        }
    }
}

TDBXTunnelChannel::TFailure TDBXTunnelChannel::TrySend(
    const TRequest& request, TDeadline deadline, TResponse& response)
{
    using std::chrono::milliseconds;
    // Rounded up, so that 0.4 ms left becomes 1 and not 0, the value Begin gets when there is no
    // deadline.
    const auto left = deadline ? std::chrono::ceil<milliseconds>(*deadline - TClock::now()) : milliseconds(0);
    if (deadline && left.count() <= 0)
        return TFailure::TimedOut;
    // 11 is Beast's number for HTTP/1.1. The span body refers to the caller's bytes, which must
    // outlive the write.
    http::request<http::span_body<const char>> message { request.method, request.target, 11 };
    message.set(http::field::host, HostField(FHost, FPort));
    if (!FAuthorization.empty())
        message.set(http::field::authorization, FAuthorization);
    if (request.sequence > 0) {
        message.set(SequenceField, std::to_string(request.sequence));
        message.set(http::field::content_type, "application/octet-stream");
    }
    message.body() = { request.body.data(), request.body.size() };
    message.keep_alive(true);
    // Sets the content length from the body, so it has to come after the body is assigned.
    message.prepare_payload();

    boost::system::error_code ec;
    FStream->Begin(left, left);
    http::write(*FStream, message, ec);
    if (!ec) {
        http::response_parser<http::string_body> parser;
        // Beast's default limit for a response is 8 MB, less than the largest frame with its
        // length.
        parser.body_limit(protocol::LengthSize + protocol::MaxFrameSize);
        http::read(*FStream, FBuffer, parser, ec);
        if (!ec)
            response = parser.release();
    }
    if (!ec)
        return TFailure::None;
    // Tested before the category: a timeout is no HTTP error either, and would otherwise count as
    // a drop and be sent again.
    if (ec == boost::asio::error::timed_out)
        return TFailure::TimedOut;
    // The connection ended before a whole answer came: closed, reset, or cut in the middle.
    if (ec.category() != http::make_error_code(http::error::end_of_stream).category()
        || ec == http::error::end_of_stream || ec == http::error::partial_message)
        return TFailure::Dropped;
    // What is left is a parser error other than a cut-off answer, taken as a peer that does not
    // speak HTTP.
    return TFailure::NotHTTP;
}

void TDBXTunnelChannel::Disconnect() noexcept
{
    FStream.reset();
    // Bytes read ahead on the old connection must not become the start of an answer on the next.
    FBuffer.consume(FBuffer.size());
}

TDBXTunnelChannel::TDeadline TDBXTunnelChannel::DeadlineFrom(
    TClock::time_point start, std::chrono::milliseconds wait) const
{
    // Zero or less means no limit, passed on as an empty deadline.
    if (wait.count() <= 0)
        return std::nullopt;
    return start + wait;
}

void TDBXTunnelChannel::Refused(const TResponse& response) const
{
    // This always throws, so code after a call to Refused can count on the status it wanted.
    throw ERemoteException(RefusalClass(response.result()), RefusalText(response));
}

// The class the server's refusal would have over TCP, so that it reads the same on either.
const char* TDBXTunnelChannel::RefusalClass(http::status status) const
{
    switch (status) {
    case http::status::service_unavailable:
        return "EServerBusy";
    case http::status::unauthorized:
        // A 401 to a request without credentials asks for a sign-in; with them, it turns them
        // down.
        return FAuthorization.empty() ? "ESignInRequired" : "ESignInFailed";
    case http::status::too_many_requests:
        return "ESignInThrottled";
    default:
        return "EProtocolError";
    }
}

} // namespace remoting
