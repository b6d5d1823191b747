/*
 * Opens, binds and listens in that order, stopping at the first step that fails; the error code
 * and that step's name go back together, and Message words them for a reader.
 */
#include "platform/net/TListenerSetup.h"

namespace net {

TListenerSetup::TFailure TListenerSetup::Listen(
    boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& endpoint)
{
    TFailure failure;
    if (acceptor.open(endpoint.protocol(), failure.ec)) {
        failure.step = "open";
        return failure;
    }
    boost::system::error_code ignored;
    // Belongs between open and bind: it needs an open socket and has to be in force when the
    // address is bound. Failing to set it does not stop the start.
    acceptor.set_option(boost::asio::socket_base::reuse_address(true), ignored);
    if (acceptor.bind(endpoint, failure.ec)) {
        failure.step = "bind";
        return failure;
    }
    if (acceptor.listen(boost::asio::socket_base::max_listen_connections, failure.ec))
        failure.step = "listen on";
    return failure;
}

std::string TListenerSetup::Message(const TFailure& failure, unsigned short port)
{
    return std::string("Could not ") + failure.step + " socket on port " + std::to_string(port) + ": "
        + failure.ec.message();
}

} // namespace net
