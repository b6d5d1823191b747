#include "platform/net/THTTPStream.h"

#include "platform/net/TTLSPolicy.h"

#include <openssl/ssl.h>

namespace net {

THTTPStream::THTTPStream(
    boost::asio::ip::tcp::socket&& socket, std::shared_ptr<boost::asio::ssl::context> context)
    : FPlain(std::move(socket))
    , FContext(std::move(context))
{
    if (FContext)
        FTLS = std::make_unique<boost::asio::ssl::stream<boost::beast::tcp_stream&>>(FPlain, *FContext);
}

bool THTTPStream::HoldsInput() const
{
    if (!FTLS)
        return false;
    auto* ssl = const_cast<boost::asio::ssl::stream<boost::beast::tcp_stream&>&>(*FTLS).native_handle();
    return SSL_pending(ssl) > 0 || BIO_ctrl_pending(SSL_get_rbio(ssl)) > 0;
}

std::shared_ptr<ssl_st> THTTPStream::ReleaseTLS()
{
    std::string early;
    auto released = TTLSPolicy::TakeOver(
        FTLS->native_handle(), static_cast<int>(FPlain.socket().native_handle()), early);
    FTLS.reset();
    // The upgrade is answered only when nothing came after the request, so nothing may have.
    return early.empty() ? released : nullptr;
}

} // namespace net
