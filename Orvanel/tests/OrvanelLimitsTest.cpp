// Orvanel behind webhost, over loopback: a request that is refused ends its connection.

#include "platform/webhost/tests/THostProcess.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

using namespace webhost::testing;

namespace {

// Sends raw bytes and reads until the host closes the connection, or for at most five seconds.
std::string Exchange(unsigned short port, const std::string& bytes, bool& closed)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({ boost::asio::ip::make_address("127.0.0.1"), port });
    timeval timeout { 5, 0 };
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    boost::asio::write(socket, boost::asio::buffer(bytes));
    std::string answer;
    char buffer[4096];
    for (;;) {
        const auto n = ::recv(socket.native_handle(), buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = n == 0 || errno == ECONNRESET;
            return answer;
        }
        answer.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string Request(const std::string& method, const std::string& target, bool close = false)
{
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + (close ? "Connection: close\r\n" : "")
        + "\r\n";
}

int Responses(const std::string& text)
{
    int count = 0;
    for (auto at = text.find("HTTP/1.1 "); at != std::string::npos; at = text.find("HTTP/1.1 ", at + 1))
        ++count;
    return count;
}

class OrvanelLimitsTest : public ::testing::Test {
protected:
    THostProcess Host { WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" } };
};

} // namespace

TEST_F(OrvanelLimitsTest, ARefusedRequestEndsTheConnection)
{
    struct TCase {
        std::string request;
        const char* status;
        bool ends;
    };
    const std::string path = "/remoting/rest/TServerMethods/ReverseString/";
    const TCase cases[] = {
        { Request("BREW", path + "x"), "HTTP/1.1 405 ", true },
        { Request("GET", path + "a%zz"), "HTTP/1.1 400 ", true },
        { Request("GET", "/remoting/rest/TServerMethods/ReverseWordsInStream/x"), "HTTP/1.1 400 ", true },
        { Request("GET", path + std::string(20000, 'p')), "HTTP/1.1 400 ", true },
        { Request("GET", "/remoting/rest/TServerMethods/NoSuchMethod/x"), "HTTP/1.1 404 ", false },
        { Request("GET", "/"), "HTTP/1.1 200 ", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        // A good request follows on the same connection: it is answered only if the connection lives.
        bool closed = false;
        const auto answer = Exchange(Host.Port(), c.request + Request("GET", path + "next", true), closed);
        EXPECT_TRUE(answer.starts_with(c.status)) << answer.substr(0, 40);
        EXPECT_TRUE(closed);
        EXPECT_EQ(Responses(answer), c.ends ? 1 : 2);
    }
}
