#include "testkit/TSilentServer.h"

namespace testkit {

TSilentServer::TSilentServer()
{
    FAcceptor.open(boost::asio::ip::tcp::v4());
    FAcceptor.bind({ boost::asio::ip::make_address("127.0.0.1"), 0 });
    FAcceptor.listen(); // the system completes the handshake; nobody reads
}

} // namespace testkit
