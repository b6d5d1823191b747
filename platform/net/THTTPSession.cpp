#include "platform/net/THTTPSession.h"

#include "platform/net/TAccessLog.h"
#include "platform/net/THTTPBudget.h"
#include "platform/net/THTTPConnections.h"
#include "platform/net/THTTPPolicy.h"
#include "platform/net/THTTPRoutes.h"
#include "platform/net/THTTPSettings.h"
#include "platform/net/THTTPSignInGate.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/rtl/TLog.h"

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/bind_handler.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <sys/socket.h>
#include <utility>

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The read buffer holds a head, a chunk's line or a trailer whole before the parser takes it, and a
// read's worth of body: never more than this.
constexpr std::size_t ReadAhead = 64 * 1024;

constexpr std::string_view Continue = "HTTP/1.1 100 Continue\r\n\r\n";

// What the fields of a message take as they came: "name: value\r\n".
std::uint64_t FieldBytes(const http::fields& fields)
{
    std::uint64_t bytes = 0;
    for (const auto& field : fields)
        bytes += field.name_string().size() + field.value().size() + 4;
    return bytes;
}

} // namespace

THTTPSession::THTTPSession(tcp::socket&& socket, asio::io_context& loop, std::size_t loopIndex,
    THTTPConnections& connections, const THTTPRoutes& routes, const THTTPSettings& settings,
    std::shared_ptr<asio::ssl::context> tls)
    : FStream(std::move(socket), std::move(tls))
    , FLoop(loop)
    , FLoopIndex(loopIndex)
    , FConnections(connections)
    , FRoutes(routes)
    , FSettings(settings)
    , FBuffer(settings.HeaderLimit + ReadAhead)
    , FIdle(loop)
    , FLinger(loop)
{
    FConnections.Opened();
    FOnChunkHeader = [this](std::uint64_t, std::string_view extensions, beast::error_code& ec) {
        FHeadBytes += extensions.size();
        if (FHeadBytes > FSettings.HeaderLimit)
            ec = http::error::header_limit;
    };
    beast::error_code ec;
    FRemoteAddress = FStream.Layer().socket().remote_endpoint(ec).address().to_string();
    FLocalPort = FStream.Layer().socket().local_endpoint(ec).port();
}

THTTPSession::~THTTPSession()
{
    if (FHeld > 0 && FSettings.Budget)
        FSettings.Budget->Give(FHeld);
    if (FListed)
        FConnections.Remove(FLoopIndex, *FListed);
    FConnections.Closed();
}

void THTTPSession::Register()
{
    FListed = FConnections.Add(FLoopIndex, this);
    if (FConnections.Stopping())
        FDraining = true;
}

void THTTPSession::Run()
{
    asio::post(FLoop, [self = shared_from_this()] {
        self->Register();
        self->Handshake([self] { self->DoRead(); });
    });
}

void THTTPSession::RunRefused(std::string message)
{
    asio::post(FLoop, [self = shared_from_this(), message = std::move(message)] {
        self->Register();
        rtl::TLog::Write(self->FSettings.LogName + ": connection refused: " + message);
        self->Handshake([self, message] { self->AnswerError(503, message); });
    });
}

// A client that speaks plaintext to a TLS port fails the handshake at its first bytes; one that
// never finishes it runs into the read timeout. Either is closed, and holds nothing from then on.
void THTTPSession::Handshake(std::function<void()> next)
{
    if (!FStream.Secure())
        return next();
    FStream.Layer().expires_after(FSettings.ReadTimeout);
    FStream.AsyncHandshake([self = shared_from_this(), next = std::move(next)](beast::error_code ec) {
        if (!ec)
            return next();
        if (self->FSettings.TLS)
            self->FSettings.TLS->Failures().Failed(self->FSettings.LogName, self->FRemoteAddress,
                ec == beast::error::timeout ? std::string("not finished within the read timeout")
                                            : ec.message());
        self->FStream.Layer().close();
    });
}

void THTTPSession::Drain()
{
    // The thread that answers a call may be starting the next read at this moment.
    const std::lock_guard lock(FHandOver);
    FDraining = true;
    if (FState == TState::Reading && FWaiting && !FParser->got_some() && NothingOfARequest())
        FStream.Layer().cancel(); // closes now
}

// Not a byte of a next request has come, neither read nor waiting in the socket.
bool THTTPSession::NothingOfARequest()
{
    beast::error_code ec;
    return FBuffer.size() == 0 && !FStream.HoldsInput() && FStream.Layer().socket().available(ec) == 0 && !ec;
}

bool THTTPSession::Pipelined()
{
    return FBuffer.size() > 0 || FStream.HoldsInput();
}

void THTTPSession::DoRead()
{
    if (FDraining && NothingOfARequest())
        return DoClose();
    FState = TState::Reading;
    FParser.emplace();
    FParser->header_limit(FSettings.HeaderLimit);
    FParser->body_limit(FSettings.BodyLimit);
    FParser->on_chunk_header(FOnChunkHeader);
    FHeadBytes = 0;
    FWaiting = true;
    if (FStream.Secure() && NothingOfARequest())
        return AwaitRequest();
    ReadHeader();
}

// A TLS connection waits for its next request on the socket, with a timer of its own for the read
// timeout: the stream's own timeout would close the socket before TLS's close alert could go.
void THTTPSession::AwaitRequest()
{
    FStream.Layer().socket().async_wait(
        tcp::socket::wait_read, [self = shared_from_this()](beast::error_code ec) {
            self->FIdle.cancel();
            if (ec)
                return self->DoClose();
            self->ReadHeader();
        });
    FIdle.expires_after(FSettings.ReadTimeout);
    FIdle.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec)
            self->FStream.Layer().socket().cancel(ec);
    });
}

void THTTPSession::ReadHeader()
{
    FStream.Layer().expires_after(FSettings.ReadTimeout);
    http::async_read_header(
        FStream, FBuffer, *FParser, beast::bind_front_handler(&THTTPSession::OnHeader, shared_from_this()));
}

// What the head says is settled before a byte of the body is read: a coding that cannot be read, a
// body the budget has no room for, a client that waits for "100 Continue".
void THTTPSession::OnHeader(beast::error_code ec, std::size_t bytes)
{
    FWaiting = false;
    if (ec)
        return OnRead(ec, 0);
    const auto& request = FParser->get();
    FHeadBytes = bytes;
    FMethod.assign(request.method_string());
    FTarget.assign(request.target());
    FVersion = request.version();
    FKeepAlive = request.keep_alive();
    FHeadFields = FParser->chunked() ? FieldBytes(request) : 0;
    FUser.clear();
    if (!FSettings.SignIn)
        return OnAdmitted();
    FSettings.SignIn->Admit(
        request, FRemoteAddress, FLoop, [self = shared_from_this()](THTTPSignInGate::TAdmission admission) {
            self->Admitted(std::move(admission));
        });
}

// Signed in, or refused with the gate's answer: the body is left unread, so the connection ends.
void THTTPSession::Admitted(THTTPSignInGate::TAdmission admission)
{
    if (admission.refusal) {
        FKeepAlive = false;
        Prepare(std::move(*admission.refusal));
        return Write();
    }
    FUser = std::move(admission.user);
    OnAdmitted();
}

void THTTPSession::OnAdmitted()
{
    const auto& request = FParser->get();
    if (FParser->is_done())
        return Dispatch();
    // Read as chunked, the body would be taken for what it is not: the connection would be out of step.
    if (const auto coding = request[http::field::transfer_encoding];
        !THTTPPolicy::TransferEncodingSupported(coding))
        return AnswerError(501,
            "Transfer-Encoding \"" + std::string(coding)
                + "\" is not supported; send the body plain or chunked");
    if (const auto length = FParser->content_length();
        FSettings.Budget && length && *length > THTTPBudget::SmallSize) {
        if (auto refusal = FSettings.Budget->TryTakeBody(*length))
            return AnswerError(503, *refusal);
        FHeld = *length;
    }
    if (FVersion >= 11 && THTTPPolicy::ExpectsContinue(request[http::field::expect]))
        return asio::async_write(FStream, asio::buffer(Continue.data(), Continue.size()),
            [self = shared_from_this()](beast::error_code e, std::size_t) {
                if (e)
                    return self->FStream.Layer().close();
                self->ReadBody();
            });
    ReadBody();
}

void THTTPSession::ReadBody()
{
    http::async_read(
        FStream, FBuffer, *FParser, beast::bind_front_handler(&THTTPSession::OnRead, shared_from_this()));
}

void THTTPSession::OnRead(beast::error_code ec, std::size_t)
{
    if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted
        || ec == asio::ssl::error::stream_truncated)
        return DoClose();
    // A client that went away, or fell silent, is no request to answer.
    if (ec == beast::error::timeout || ec == asio::error::connection_reset || ec == asio::error::eof
        || ec == asio::error::broken_pipe)
        return FStream.Layer().close();
    if (ec)
        return Refuse(ec);
    // The trailer's fields join the head's: what they added counts against the header limit.
    if (FParser->chunked() && FHeadBytes + (FieldBytes(FParser->get()) - FHeadFields) > FSettings.HeaderLimit)
        return Refuse(http::error::header_limit);
    Dispatch();
}

// A request that cannot be read whole is answered with why, and ends the connection.
void THTTPSession::Refuse(beast::error_code ec)
{
    unsigned status = 400;
    std::string message = "Malformed HTTP request: " + ec.message();
    if (ec == http::error::body_limit) {
        status = 413;
        message = "Request body exceeds " + std::to_string(FSettings.BodyLimit) + " bytes";
    } else if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
        // The read buffer is full only when a chunk's line or the trailer is longer than the limit.
        status = 431;
        message = "Request header too large: the head, chunk extensions and trailer may have "
            + std::to_string(FSettings.HeaderLimit) + " bytes";
    }
    rtl::TLog::Write(
        FSettings.LogName + ": request refused with " + std::to_string(status) + ": " + ec.message());
    FMethod.clear();
    AnswerError(status, message);
}

// An answer of the session's own, to a request it does not hand on: its body is left unread, so the
// connection ends with it.
void THTTPSession::AnswerError(unsigned status, std::string_view message)
{
    FKeepAlive = false;
    Prepare(FSettings.ErrorAnswer(status, message));
    Write();
}

void THTTPSession::Dispatch()
{
    // No timeout while the handler works on the request: it may take as long as it needs.
    FState = TState::Calling;
    FStream.Layer().expires_never();
    try {
        FRoutes.Find(FParser->get())(THTTPCall(shared_from_this()));
    } catch (const std::exception& e) {
        // The call, unanswered, has answered 500 as it went.
        rtl::TLog::Write(FSettings.LogName + ": request failed: " + e.what());
    } catch (...) {
        rtl::TLog::Write(FSettings.LogName + ": request failed with an unknown error");
    }
}

// On any thread: the answer as it goes out, with the connection's version and whether it goes on.
void THTTPSession::Prepare(THTTPResponse response)
{
    const auto status = response.result_int();
    const bool keepAlive = response.keep_alive() && FKeepAlive && !THTTPPolicy::EndsConnection(status)
        && !FDraining && !FConnections.Stopping();
    response.version(FVersion);
    response.keep_alive(keepAlive);
    if (status >= 500)
        rtl::TLog::Write(FSettings.LogName + ": " + std::to_string(status) + " for "
            + (FMethod.empty() ? std::string("-") : FMethod + ' ' + FTarget.substr(0, 200)) + ": "
            + response.body().substr(0, 200));
    FResponse = std::move(response);
    // A large answer counts while it is on its way: a client that does not read holds it.
    if (const auto size = FResponse.body().size(); FSettings.Budget && size > THTTPBudget::SmallSize) {
        FSettings.Budget->Take(size);
        FHeld += size;
    }
    FSerializer.emplace(FResponse);
}

void THTTPSession::Answer(
    std::shared_ptr<THTTPSession> self, THTTPResponse response, std::shared_ptr<void> hold)
{
    auto& session = *self;
    if (session.FLoop.get_executor().running_in_this_thread()) {
        session.FHold = std::move(hold);
        session.Prepare(std::move(response));
        return session.Write();
    }
    // While the call was away the loop left the socket alone, so this thread has it to itself: it
    // sends what the socket takes now, in one system call for a usual answer, and when that was all,
    // finishes the exchange and starts reading the next request here too. The loop need not wake up
    // for it: it wakes for the next request's bytes. An answer the socket does not take whole is
    // written by the loop, and so is every answer over TLS, whose records the TLS layer makes on
    // the loop.
    const std::lock_guard lock(session.FHandOver);
    session.FHold = std::move(hold);
    session.Prepare(std::move(response));
    if (!session.FStream.Secure())
        session.SendNow();
    if (!session.FSerializer->is_done())
        // A copy: the lock above is given back after this returns, and the loop may be done with
        // the session by then; this reference keeps it until then.
        return asio::post(session.FLoop, [self] { self->Write(); });
    // The last step here: from the moment the read is started, the session is the loop's again.
    session.Finish();
}

// As much of the answer as the socket takes without waiting. Any failure is left to the loop's
// write, which meets it again and reports it.
void THTTPSession::SendNow()
{
    constexpr std::size_t MaxPieces = 16;
    bool blocked = false;
    beast::error_code ec;
    while (!blocked && !ec && !FSerializer->is_done()) {
        FSerializer->next(ec, [this, &blocked](beast::error_code&, const auto& buffers) {
            iovec pieces[MaxPieces];
            std::size_t count = 0;
            for (auto it = asio::buffer_sequence_begin(buffers);
                 it != asio::buffer_sequence_end(buffers) && count < MaxPieces; ++it) {
                const asio::const_buffer piece = *it;
                pieces[count++] = { const_cast<void*>(piece.data()), piece.size() };
            }
            msghdr message {};
            message.msg_iov = pieces;
            message.msg_iovlen = count;
            const ssize_t sent
                = ::sendmsg(FStream.Layer().socket().native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent <= 0) {
                blocked = true;
                return;
            }
            FSerializer->consume(static_cast<std::size_t>(sent));
        });
    }
}

void THTTPSession::Write()
{
    FState = TState::Writing;
    FStream.Layer().expires_after(FSettings.ReadTimeout);
    http::async_write(
        FStream, *FSerializer, beast::bind_front_handler(&THTTPSession::OnWrite, shared_from_this()));
}

void THTTPSession::OnWrite(beast::error_code ec, std::size_t)
{
    if (ec) {
        Release();
        return FStream.Layer().close();
    }
    Finish();
}

void THTTPSession::Finish()
{
    if (FSettings.AccessLog)
        FSettings.AccessLog->Write(
            { FRemoteAddress, FMethod, FTarget, FVersion, FResponse.result_int(), FResponse.body().size() });
    const bool keepAlive = FResponse.keep_alive();
    Release();
    if (!keepAlive)
        return DoClose();
    DoRead();
}

// The request and the answer are done with: their bytes go now, not when the next request comes.
void THTTPSession::Release()
{
    FSerializer.reset();
    // Assigning an empty message would not free the body: a string moved from a short one keeps its
    // buffer.
    std::string().swap(FResponse.body());
    FResponse = {};
    FHold.reset();
    FParser.reset();
    if (FHeld > 0 && FSettings.Budget)
        FSettings.Budget->Give(std::exchange(FHeld, 0));
}

std::optional<THTTPCall::TDetached> THTTPSession::Detach()
{
    std::shared_ptr<ssl_st> tls;
    if (FStream.Secure() && !(tls = FStream.ReleaseTLS())) {
        FStream.Layer().close();
        return std::nullopt;
    }
    beast::error_code ec;
    FState = TState::Detached;
    FStream.Layer().expires_never();
    const bool v6 = FStream.Layer().socket().local_endpoint(ec).address().is_v6();
    const int descriptor = FStream.Layer().socket().release(ec);
    if (ec) {
        FStream.Layer().close();
        return std::nullopt;
    }
    return THTTPCall::TDetached { descriptor, v6, std::move(tls) };
}

// Ends the connection without a reset: closing a socket with unread bytes (the rest of a body that
// was refused, a request sent just as the server stopped) would reset it, and the reset could
// destroy the answer on its way. So the end is sent, and what the client still sends is read and
// dropped until it closes too, for LingerTimeout at most.
void THTTPSession::DoClose()
{
    FState = TState::Closing;
    FBuffer.clear();
    FStream.SendCloseAlert();
    beast::error_code ec;
    FStream.Layer().socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec)
        return FStream.Layer().close();
    FStream.Layer().expires_never();
    FLinger.expires_after(THTTPPolicy::LingerTimeout);
    FLinger.async_wait([self = shared_from_this()](beast::error_code) { self->FStream.Layer().close(); });
    DoDrop();
}

void THTTPSession::DoDrop()
{
    FStream.Layer().socket().async_read_some(
        asio::buffer(FSink), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return (void)self->FLinger.cancel();
            self->DoDrop();
        });
}

} // namespace net
