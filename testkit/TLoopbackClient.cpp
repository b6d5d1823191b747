#include "testkit/TLoopbackClient.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>
#include <cerrno>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>

namespace testkit {

namespace http = boost::beast::http;

TLoopbackClient::TLoopbackClient(std::uint16_t port, const std::string& address,
    std::chrono::milliseconds timeout, const std::string& source)
    : FTimeout(timeout)
{
    if (!source.empty()) {
        const auto from = boost::asio::ip::make_address(source);
        FSocket.open(from.is_v6() ? boost::asio::ip::tcp::v6() : boost::asio::ip::tcp::v4());
        FSocket.bind({ from, 0 });
    }
    FSocket.connect({ boost::asio::ip::make_address(address), port });
    // Read by recv() itself: Asio's blocking reads would wait on past the timeout.
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    const timeval value { static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000) };
    ::setsockopt(FSocket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

std::string TLoopbackClient::Exchange(std::uint16_t port, const std::string& bytes, bool* closed)
{
    TLoopbackClient client(port);
    client.Send(bytes);
    return client.ReadToEnd(closed);
}

void TLoopbackClient::Send(const std::string& bytes)
{
    boost::asio::write(FSocket, boost::asio::buffer(bytes));
}

void TLoopbackClient::Send(const TRequest& request)
{
    http::write(FSocket, request);
}

void TLoopbackClient::ShutdownSend()
{
    FSocket.shutdown(boost::asio::ip::tcp::socket::shutdown_send);
}

bool TLoopbackClient::Receive(bool* closed)
{
    char buffer[65536];
    const auto n = ::recv(FSocket.native_handle(), buffer, sizeof buffer, 0);
    if (n > 0) {
        FPending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    if (closed)
        *closed = n == 0 || errno == ECONNRESET;
    return false;
}

std::string TLoopbackClient::Take(std::size_t count)
{
    std::string taken = FPending.substr(0, count);
    FPending.erase(0, count);
    return taken;
}

std::string TLoopbackClient::ReadToEnd(bool* closed)
{
    while (Receive(closed)) { }
    return Take(FPending.size());
}

std::string TLoopbackClient::ReadSome()
{
    if (FPending.empty())
        Receive();
    return Take(FPending.size());
}

std::string TLoopbackClient::Read(std::size_t count)
{
    while (FPending.size() < count && Receive()) { }
    return Take(count);
}

std::string TLoopbackClient::ReadUntil(const std::string& text)
{
    while (FPending.find(text) == std::string::npos && Receive()) { }
    return FPending;
}

TResponse TLoopbackClient::ReadResponse()
{
    return ReadMessage(false);
}

TResponse TLoopbackClient::ReadHead()
{
    return ReadMessage(true);
}

TResponse TLoopbackClient::ReadMessage(bool headOnly)
{
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    parser.eager(true);
    parser.skip(headOnly);
    for (;;) {
        if (!FPending.empty()) {
            boost::beast::error_code ec;
            const std::size_t used = parser.put(boost::asio::buffer(FPending), ec);
            FPending.erase(0, used);
            if (parser.is_done())
                return parser.release();
            if (ec && ec != http::error::need_more)
                throw std::runtime_error("a malformed HTTP response: " + ec.message());
            if (used > 0)
                continue;
        }
        bool closed = false;
        if (Receive(&closed))
            continue;
        if (!closed)
            throw std::runtime_error(
                "no whole HTTP response within " + std::to_string(FTimeout.count()) + " ms");
        if (!parser.got_some())
            throw std::runtime_error("the connection ended before an HTTP response");
        boost::beast::error_code ec;
        parser.put_eof(ec); // a body that runs to the end of the connection
        if (ec || !parser.is_done())
            throw std::runtime_error("the connection ended inside an HTTP response");
        return parser.release();
    }
}

bool TLoopbackClient::ClosedByPeer(std::string* received)
{
    if (received)
        received->append(Take(FPending.size()));
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(FSocket.native_handle(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 && received)
            received->append(buffer, static_cast<std::size_t>(n));
        if (n > 0)
            continue;
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

} // namespace testkit
