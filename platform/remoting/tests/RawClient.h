#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>

namespace remoting::test {

// A bare loopback socket for sending what no well-behaved client would. Reads give up after five
// seconds, so a server that fails to answer fails the test instead of hanging it.
class RawClient {
public:
    explicit RawClient(std::uint16_t port, const std::string& address = "127.0.0.1")
    {
        FSocket.connect({ boost::asio::ip::make_address(address), port });
        timeval timeout { 5, 0 };
        ::setsockopt(FSocket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }

    void Send(const std::string& bytes) { boost::asio::write(FSocket, boost::asio::buffer(bytes)); }

    // Everything the server sends until it closes the connection (or the read times out).
    std::string ReadToEnd(bool* closed = nullptr)
    {
        std::string all;
        char buffer[4096];
        for (;;) {
            auto n = ::recv(FSocket.native_handle(), buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed)
                    *closed = n == 0 || errno == ECONNRESET;
                return all;
            }
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // What one read brings (five seconds at most); empty at the end or after the timeout.
    std::string ReadSome()
    {
        char buffer[4096];
        auto n = ::recv(FSocket.native_handle(), buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string {};
    }

    // Exactly count bytes, or fewer if the connection ends first.
    std::string Read(std::size_t count)
    {
        std::string bytes(count, '\0');
        boost::system::error_code ec;
        auto n = boost::asio::read(FSocket, boost::asio::buffer(bytes), ec);
        bytes.resize(n);
        return bytes;
    }

    // One whole frame, length field included; empty if the connection ends first.
    std::string ReadFrame()
    {
        auto header = Read(4);
        if (header.size() < 4)
            return {};
        std::size_t length = 0;
        for (unsigned char c : header)
            length = length << 8 | c;
        auto body = Read(length);
        return body.size() == length ? header + body : std::string {};
    }

    // Without waiting: true once the server has closed (or reset) the connection; what it sent
    // before is appended to `received`.
    bool ClosedByPeer(std::string* received = nullptr)
    {
        char buffer[4096];
        for (;;) {
            auto n = ::recv(FSocket.native_handle(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0 && received)
                received->append(buffer, static_cast<std::size_t>(n));
            if (n > 0)
                continue;
            return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }

    int Handle() { return FSocket.native_handle(); }
    void Close() { FSocket.close(); }

private:
    boost::asio::io_context FIO;
    boost::asio::ip::tcp::socket FSocket { FIO };
};

} // namespace remoting::test
