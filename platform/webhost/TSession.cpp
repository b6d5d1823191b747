#include "platform/webhost/TSession.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/rtl/TLog.h"
#include "platform/webhost/Fail.h"
#include "platform/webhost/TMemoryTrim.h"
#include "platform/webhost/TSessionSet.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <sys/socket.h>

namespace webhost {

namespace beast = boost::beast;
namespace http = beast::http;

TSession::TSession(boost::asio::ip::tcp::socket&& socket, const TContext& context)
    : FStream(std::move(socket))
    , FContext(context)
{
    beast::error_code ec;
    const auto remote = FStream.socket().remote_endpoint(ec);
    const auto local = FStream.socket().local_endpoint(ec);
    FConnection.RemoteAddress = remote.address().to_string();
    FConnection.LocalPort = local.port();
}

TSession::~TSession()
{
    FContext.Sessions.Remove(this);
}

void TSession::Run()
{
    FContext.Sessions.Add(shared_from_this());
    boost::asio::dispatch(
        FStream.get_executor(), beast::bind_front_handler(&TSession::DoRead, shared_from_this()));
}

void TSession::Stop()
{
    // The thread that completes a request may be starting the next read at this moment.
    const std::lock_guard lock(FHandOver);
    // Bytes of a request in the socket, the buffer or the parser mean the request is under way.
    beast::error_code ec;
    const bool waiting = FState == TState::Reading && FBuffer.size() == 0 && !(FParser && FParser->got_some())
        && FStream.socket().available(ec) == 0 && !ec;
    if (!waiting)
        return; // answered with "Connection: close", then closed
    // The read stays pending: it sees the client's end, or a request sent before the client saw ours,
    // which is read and dropped.
    FState = TState::Closing;
    FStream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    FStream.expires_after(LingerTimeout);
}

void TSession::DoRead()
{
    if (FContext.Sessions.Stopping())
        return DoClose();
    FState = TState::Reading;
    FParser.emplace();
    FParser->body_limit(BodyLimit);
    FStream.expires_after(ReadTimeout);
    http::async_read(
        FStream, FBuffer, *FParser, beast::bind_front_handler(&TSession::OnRead, shared_from_this()));
}

void TSession::OnRead(beast::error_code ec, std::size_t)
{
    if (FState == TState::Closing)
        return ec ? FStream.close() : DoLinger();
    if (ec == http::error::end_of_stream)
        return DoClose();
    if (&ec.category() == &http::make_error_code(http::error::bad_target).category())
        return DoRefuse(
            ec == http::error::body_limit ? http::status::payload_too_large : http::status::bad_request,
            ec.message());
    if (ec)
        return Fail(ec, "read");
    // The body was read as chunked, which it may not have been: the connection ends with the answer.
    if (const auto coding = FParser->get()[http::field::transfer_encoding];
        !net::THTTPPolicy::TransferEncodingSupported(coding))
        return DoRefuse(http::status::not_implemented,
            "Transfer-Encoding \"" + std::string(coding)
                + "\" is not supported; send the body plain or chunked");
    DoCall();
}

void TSession::DoRefuse(http::status status, const std::string& reason)
{
    // A request that cannot be read is answered, not just dropped, so that the client learns why.
    FResponse = {};
    FResponse.result(status);
    FResponse.set(http::field::content_type, "text/plain");
    FResponse.body() = reason + "\n";
    FResponse.keep_alive(false);
    FResponse.prepare_payload();
    rtl::TLog::Write(
        "webhost: request refused with " + std::to_string(FResponse.result_int()) + ": " + reason);
    FRequestLine = {};
    FSerializer.emplace(FResponse);
    OnSent();
}

void TSession::DoCall()
{
    // No timeout while the extension works on the request: it may take as long as it needs.
    FState = TState::Calling;
    FStream.expires_never();
    if (FContext.AccessLog) {
        const auto& request = FParser->get();
        FRequestLine
            = { std::string(request.method_string()), std::string(request.target()), request.version() };
    }
    try {
        HandOver();
    } catch (const std::exception& e) {
        // The last resort: the request could not reach the extension, so the host answers it.
        rtl::TLog::Write(std::string("webhost: request failed: ") + e.what());
        DoFail();
    }
}

void TSession::DoFail()
{
    FResponse = {};
    FResponse.result(http::status::internal_server_error);
    FResponse.set(http::field::content_type, "application/json");
    FResponse.body() = net::THTTPPolicy::InternalErrorBody;
    FResponse.keep_alive(false);
    FResponse.prepare_payload();
    FSerializer.emplace(FResponse);
    OnSent();
}

void TSession::HandOver()
{
    FLarge = FLarge || FParser->get().body().size() >= TMemoryTrim::LargeSize;
    FContext.Runner.Run(FParser->release(), FConnection,
        [self = shared_from_this()](TControlBlock::TResponse response, TRequestRunner::TTicket ticket) {
            self->OnResponse(std::move(response), std::move(ticket));
        });
}

// On the thread that completed the request. While the request was away the loop left the socket
// alone, so this thread has it to itself: it sends what the socket takes at once and, when that was
// all, finishes the exchange and starts reading the next request here too. The loop does not need to
// wake up for it; the read's completion runs on the loop as usual.
void TSession::OnResponse(TControlBlock::TResponse response, TRequestRunner::TTicket ticket)
{
    const std::lock_guard lock(FHandOver);
    FResponse = std::move(response);
    FTicket = std::move(ticket);
    if (!KeepsConnection())
        FResponse.keep_alive(false);
    if (FResponse.result_int() >= 500)
        rtl::TLog::Write("webhost: the extension answered " + std::to_string(FResponse.result_int()));
    FLarge = FLarge || FResponse.body().size() >= TMemoryTrim::LargeSize;
    FSerializer.emplace(FResponse);
    SendNow();
    if (!FSerializer->is_done())
        return boost::asio::post(
            FStream.get_executor(), beast::bind_front_handler(&TSession::OnSent, shared_from_this()));
    // The last step here: from the moment the read is started, the session is the loop's again.
    Finish();
}

bool TSession::KeepsConnection() const
{
    // A client whose request was refused (a bad path, verb, escape or size) is not trusted with the
    // connection any longer; only a page that is not there keeps it. A host that is stopping keeps
    // none.
    return !net::THTTPPolicy::EndsConnection(FResponse.result_int()) && !FContext.Sessions.Stopping();
}

// As much of the response as the socket takes without waiting, in one system call for the usual
// small response. Any failure is left to the loop's write, which meets it again and reports it.
void TSession::SendNow()
{
    constexpr std::size_t MaxPieces = 16;
    bool blocked = false;
    beast::error_code ec;
    while (!blocked && !ec && !FSerializer->is_done()) {
        FSerializer->next(ec, [this, &blocked](beast::error_code&, const auto& buffers) {
            iovec pieces[MaxPieces];
            std::size_t count = 0;
            for (auto it = boost::asio::buffer_sequence_begin(buffers);
                 it != boost::asio::buffer_sequence_end(buffers) && count < MaxPieces; ++it) {
                const boost::asio::const_buffer piece = *it;
                pieces[count++] = { const_cast<void*>(piece.data()), piece.size() };
            }
            msghdr message {};
            message.msg_iov = pieces;
            message.msg_iovlen = count;
            const ssize_t sent
                = ::sendmsg(FStream.socket().native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent <= 0) {
                blocked = true;
                return;
            }
            FSerializer->consume(static_cast<std::size_t>(sent));
        });
    }
}

void TSession::OnSent()
{
    FState = TState::Writing;
    FStream.expires_after(ReadTimeout);
    http::async_write(
        FStream, *FSerializer, beast::bind_front_handler(&TSession::OnWrite, shared_from_this()));
}

void TSession::OnWrite(beast::error_code ec, std::size_t)
{
    if (ec) {
        Release();
        return Fail(ec, "write");
    }
    Finish();
}

void TSession::Finish()
{
    if (FContext.AccessLog)
        FContext.AccessLog->Write({ FConnection.RemoteAddress, FRequestLine.method, FRequestLine.target,
            FRequestLine.version, FResponse.result_int(), FResponse.body().size() });
    const bool keepAlive = FResponse.keep_alive();
    Release();
    if (!keepAlive)
        return DoClose();
    DoRead();
}

void TSession::Release()
{
    // The request is done: its memory goes now, not when the next request comes.
    FSerializer.reset();
    // Assigning an empty message alone would keep the body's buffer: a string moved from a short
    // one keeps its own.
    std::string().swap(FResponse.body());
    FResponse = {};
    FTicket.reset();
    if (std::exchange(FLarge, false))
        FContext.Memory.Schedule();
}

void TSession::DoClose()
{
    FState = TState::Closing;
    beast::error_code ec;
    FStream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    FStream.expires_after(LingerTimeout);
    DoLinger();
}

void TSession::DoLinger()
{
    // Whatever the client still sends is read and dropped until it closes its side.
    FBuffer.clear();
    FStream.async_read_some(
        FBuffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->FStream.close();
            self->DoLinger();
        });
}

} // namespace webhost
