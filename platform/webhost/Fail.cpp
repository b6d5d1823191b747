#include "platform/webhost/Fail.h"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <cstdio>

namespace webhost {

void Fail(boost::beast::error_code ec, const char* what)
{
    if (ec == boost::asio::error::operation_aborted || ec == boost::beast::error::timeout
        || ec == boost::asio::error::connection_reset || ec == boost::asio::error::eof)
        return;
    std::fprintf(stderr, "webhost: %s: %s\n", what, ec.message().c_str());
}

} // namespace webhost
