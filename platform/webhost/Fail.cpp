#include "platform/webhost/Fail.h"

#include "platform/rtl/TLog.h"

#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>
#include <string>

namespace webhost {

void Fail(boost::beast::error_code ec, const char* what)
{
    if (ec == boost::asio::error::operation_aborted || ec == boost::beast::error::timeout
        || ec == boost::asio::error::connection_reset || ec == boost::asio::error::eof)
        return;
    rtl::TLog::Write(std::string("webhost: ") + what + ": " + ec.message());
}

} // namespace webhost
