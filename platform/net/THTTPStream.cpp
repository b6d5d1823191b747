#include "platform/net/THTTPStream.h"

#include "platform/net/TTLSPolicy.h"

#include <new>
#include <openssl/err.h>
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
    if (FClosing)
        return SSL_has_pending(FClosing.get()) == 1;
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

void THTTPStream::SendCloseAlert() noexcept
{
    if (!Secure())
        return;
    if (FTLS) {
        try {
            // What was still held (a request sent as the connection ends) is dropped with it.
            std::string dropped;
            FClosing = TTLSPolicy::TakeOver(
                FTLS->native_handle(), static_cast<int>(FPlain.socket().native_handle()), dropped);
        } catch (const std::bad_alloc&) {
            return; // the connection ends without the alert
        }
        FTLS.reset();
    }
    if (!FClosing || SSL_is_init_finished(FClosing.get()) != 1)
        return;
    boost::system::error_code ec;
    FPlain.socket().native_non_blocking(true, ec);
    ERR_clear_error();
    SSL_shutdown(FClosing.get());
    ERR_clear_error();
}

} // namespace net
