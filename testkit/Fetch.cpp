#include "testkit/Fetch.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

namespace testkit {

namespace http = boost::beast::http;

TResponse Fetch(std::uint16_t port, http::verb method, const std::string& target, const std::string& body,
    const THeaders& headers)
{
    TLoopbackClient client(port, "127.0.0.1", std::chrono::seconds(60));
    TRequest request(method, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    // Applied after Host, so a caller's own Host replaces the one above; a name given twice keeps
    // its last value.
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    // Must follow the body, from which it derives Content-Length: 3 for "abc".
    request.prepare_payload();
    client.Send(request);
    return client.ReadResponse();
}

TResponse FetchSecure(std::uint16_t port, http::verb method, const std::string& target,
    const std::string& caFile, const std::string& body, const THeaders& headers)
{
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ssl::context context(asio::ssl::context::tls_client);
    context.load_verify_file(caFile);
    context.set_verify_mode(asio::ssl::verify_peer);
    asio::ssl::stream<asio::ip::tcp::socket> stream(io, context);
    // verify_peer alone checks the chain up to the CA; this adds the name check, and must come
    // before the handshake.
    SSL_set1_host(stream.native_handle(), "localhost");
    SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
    stream.next_layer().connect({ asio::ip::make_address("127.0.0.1"), port });
    stream.handshake(asio::ssl::stream_base::client);
    TRequest request(method, target, 11);
    request.set(http::field::host, "localhost:" + std::to_string(port));
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    http::write(stream, request);
    boost::beast::flat_buffer buffer;
    TResponse response;
    http::read(stream, buffer, response);
    return response;
}

} // namespace testkit
