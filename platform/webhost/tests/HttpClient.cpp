/*
 * Makes one blocking HTTP/1.1 exchange: it connects, writes the request, reads one whole response
 * and drops the connection on return, with errors thrown by the calls that take no error code.
 */
#include "platform/webhost/tests/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <sys/socket.h>
#include <sys/time.h>

namespace webhost::testing {

namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;

TResponse Fetch(unsigned short port, http::verb method, const std::string& target, const std::string& body,
    const THeaders& headers)
{
    boost::asio::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    const timeval timeout { 60, 0 };
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    http::request<http::string_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Applied after Host, and with set(), so a caller can replace Host, and of two headers with
    // the same name the last one wins.
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    // Derives Content-Length from the body, so it has to come after the body is in place.
    request.prepare_payload();
    http::write(socket, request);

    boost::beast::flat_buffer buffer;
    TResponse response;
    http::read(socket, buffer, response);
    return response;
}

} // namespace webhost::testing
