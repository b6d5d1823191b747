#pragma once

#include "platform/rtl/TAccessLog.h"
#include "platform/webhost/TRequestRunner.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <memory>
#include <optional>

namespace webhost {

// One client connection: reads a request, hands it to the extension, writes the response it gives,
// and goes on while the client keeps the connection alive. All of it runs on the connection's strand;
// the extension's answer, which comes from another thread, is posted onto it.
class TSession : public std::enable_shared_from_this<TSession> {
public:
    // A client that sends nothing for this long, or takes longer to send a request, is dropped.
    static constexpr std::chrono::seconds ReadTimeout { 30 };
    // Request bodies beyond this size are refused.
    static constexpr std::uint64_t BodyLimit = 8 * 1024 * 1024;

    TSession(
        boost::asio::ip::tcp::socket&& socket, TRequestRunner& runner, rtl::TAccessLog* accessLog = nullptr);

    void Run();

private:
    void DoRead();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    void DoRefuse(boost::beast::http::status status, const std::string& reason);
    void DoCall();
    void HandOver();
    void DoFail();
    void OnResponse(TControlBlock::TResponse response, TRequestRunner::TTicket ticket);
    void DoWrite();
    void OnWrite(boost::beast::error_code ec, std::size_t bytes);
    void DoClose();

    boost::beast::tcp_stream FStream;
    boost::beast::flat_buffer FBuffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> FParser;
    TControlBlock::TResponse FResponse;
    TRequestRunner::TTicket FTicket;
    TRequestRunner& FRunner;
    TControlBlock::TConnection FConnection;
    rtl::TAccessLog* FAccessLog; // owned by the host, which outlives its sessions
    struct {
        std::string method, target;
        unsigned version { 11 };
    } FRequestLine; // of the request being answered, for the access log
};

} // namespace webhost
