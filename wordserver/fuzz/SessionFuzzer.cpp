// The server side of a live TCP session fed arbitrary bytes: the frame decoder, the call parser, the
// argument conversion, the string service's methods and their call-backs, all as a TCP client
// reaches them, over a socket pair in this process instead of the network. The input is what the
// client sends, call-back answers included; then the client ends its side and reads what comes back
// until the server closes.

#include "platform/remoting/TDSFrameChannel.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TDSSessionRunner.h"
#include "service/ServerMethodsClass.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The string service published as the console server publishes it.
class TFuzzServer {
public:
    TFuzzServer()
    {
        ServerClass.OnGetClass = [](remoting::TDSServerClass&, const remoting::TDSClass*& cls) {
            cls = &service::ServerMethodsClass();
        };
        Server.Start();
    }
    ~TFuzzServer() { Server.Stop(); }

    remoting::TDSServer Server;

private:
    remoting::TDSServerClass ServerClass { Server };
};

// Sends the input and reads at the same time, so that neither side can block the other for good.
void PlayClient(int fd, std::string_view input)
{
    bool sending = true;
    for (;;) {
        if (sending && input.empty()) {
            ::shutdown(fd, SHUT_WR);
            sending = false;
        }
        pollfd p { fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0 };
        if (::poll(&p, 1, -1) < 0 && errno != EINTR)
            break;
        if (sending && (p.revents & POLLOUT)) {
            auto n = ::send(fd, input.data(), input.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                input.remove_prefix(static_cast<std::size_t>(n));
            else if (n < 0 && errno != EAGAIN)
                input = {}; // the server has closed: stop sending
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[16 * 1024];
            auto n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFuzzServer fuzz;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.assign(boost::asio::ip::tcp::v4(), fds[0]); // a stream socket is all the connection needs
    std::thread client(PlayClient, fds[1], std::string_view(reinterpret_cast<const char*>(data), size));
    {
        auto channel = std::make_unique<remoting::TDSFrameChannel>(std::move(socket), 32 * 1024);
        channel->SetTimeouts(2s, 2s); // a bug that waits for ever shows as a slow input, not a hang
        remoting::TDSSessionRunner runner(fuzz.Server, std::move(channel));
        while (runner.ServeCalls(2s) != remoting::TDSSessionRunner::TAfter::Ended) { }
        runner.Finish();
    }
    client.join();
    return 0;
}
