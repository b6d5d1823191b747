#include "platform/webhost/TSession.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/rtl/TLog.h"
#include "platform/webhost/Fail.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace webhost {

namespace beast = boost::beast;
namespace http = beast::http;

TSession::TSession(boost::asio::ip::tcp::socket&& socket, TRequestRunner& runner, rtl::TAccessLog* accessLog)
    : FStream(std::move(socket))
    , FRunner(runner)
    , FAccessLog(accessLog)
{
    beast::error_code ec;
    const auto remote = FStream.socket().remote_endpoint(ec);
    const auto local = FStream.socket().local_endpoint(ec);
    FConnection.RemoteAddress = remote.address().to_string();
    FConnection.LocalPort = local.port();
}

void TSession::Run()
{
    // The socket's executor is a strand: starting on it keeps every step of the session in order.
    boost::asio::dispatch(
        FStream.get_executor(), beast::bind_front_handler(&TSession::DoRead, shared_from_this()));
}

void TSession::DoRead()
{
    FParser.emplace();
    FParser->body_limit(BodyLimit);
    FStream.expires_after(ReadTimeout);
    http::async_read(
        FStream, FBuffer, *FParser, beast::bind_front_handler(&TSession::OnRead, shared_from_this()));
}

void TSession::OnRead(beast::error_code ec, std::size_t)
{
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
    DoWrite();
}

void TSession::DoCall()
{
    // No timeout while the extension works on the request: it may take as long as it needs.
    FStream.expires_never();
    if (FAccessLog) {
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
    FResponse.body() = R"({"error":"Internal server error"})";
    FResponse.keep_alive(false);
    FResponse.prepare_payload();
    DoWrite();
}

void TSession::HandOver()
{
    FRunner.Run(FParser->release(), FConnection,
        [self = shared_from_this()](TControlBlock::TResponse response, TRequestRunner::TTicket ticket) {
            boost::asio::post(self->FStream.get_executor(),
                [self, response = std::move(response), ticket = std::move(ticket)]() mutable {
                    self->OnResponse(std::move(response), std::move(ticket));
                });
        });
}

void TSession::OnResponse(TControlBlock::TResponse response, TRequestRunner::TTicket ticket)
{
    FResponse = std::move(response);
    // A client whose request was refused (a bad path, verb, escape or size) is not trusted with the
    // connection any longer; only a page that is not there keeps it.
    if (net::THTTPPolicy::EndsConnection(FResponse.result_int()))
        FResponse.keep_alive(false);
    if (FResponse.result_int() >= 500)
        rtl::TLog::Write("webhost: the extension answered " + std::to_string(FResponse.result_int()));
    FTicket = std::move(ticket);
    DoWrite();
}

void TSession::DoWrite()
{
    FStream.expires_after(ReadTimeout);
    http::async_write(FStream, FResponse, beast::bind_front_handler(&TSession::OnWrite, shared_from_this()));
}

void TSession::OnWrite(beast::error_code ec, std::size_t)
{
    FTicket.reset();
    if (ec)
        return Fail(ec, "write");
    if (FAccessLog)
        FAccessLog->Write({ FConnection.RemoteAddress, FRequestLine.method, FRequestLine.target,
            FRequestLine.version, FResponse.result_int(), FResponse.body().size() });
    if (!FResponse.keep_alive())
        return DoClose();
    DoRead();
}

void TSession::DoClose()
{
    beast::error_code ec;
    FStream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
}

} // namespace webhost
