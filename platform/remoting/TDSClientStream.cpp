/*
 * Builds the TLS layer for plain streams too, but shakes hands only when given a context.
 */
#include "platform/remoting/TDSClientStream.h"

#include "platform/remoting/TDSTLSChannel.h"

namespace remoting {

namespace ssl = boost::asio::ssl;

// FSecure must stay declared before FContext, whose initialiser moves away the context it tests.
TDSClientStream::TDSClientStream(boost::asio::ip::tcp::socket socket, const std::string& host,
    std::shared_ptr<ssl::context> context, std::chrono::milliseconds timeout)
    : FSecure(context != nullptr)
    , FContext(context ? std::move(context) : std::make_shared<ssl::context>(ssl::context::tls_client))
    , FTLS(std::move(socket), *FContext)
{
    if (FSecure)
        HandshakeAsClient(FTLS, host, timeout);
}

} // namespace remoting
