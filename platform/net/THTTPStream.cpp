#include "platform/net/THTTPStream.h"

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
    auto* ssl = FTLS->native_handle();
    BIO* socket = BIO_new_socket(static_cast<int>(FPlain.socket().native_handle()), BIO_NOCLOSE);
    if (!socket || SSL_up_ref(ssl) != 1) {
        BIO_free(socket);
        return nullptr;
    }
    std::shared_ptr<ssl_st> released(ssl, SSL_free);
    // The TLS layer's in-memory pair goes, and the state reads and writes the socket itself.
    SSL_set_bio(ssl, socket, socket);
    FTLS.reset();
    return released;
}

} // namespace net
