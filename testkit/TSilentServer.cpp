#include "testkit/TSilentServer.h"

#include <cerrno>
#include <poll.h>

namespace testkit {

TSilentServer::TSilentServer()
{
    FAcceptor.open(boost::asio::ip::tcp::v4());
    FAcceptor.bind({ boost::asio::ip::make_address("127.0.0.1"), 0 });
    FAcceptor.listen(); // the system completes the handshake; nobody reads
}

void TSilentServer::WaitForConnection()
{
    // A listening socket reads as ready once a connection is waiting to be accepted.
    pollfd p { FAcceptor.native_handle(), POLLIN, 0 };
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) { }
}

} // namespace testkit
