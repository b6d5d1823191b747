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
    // Through the log, which holds back a line that repeats: out of descriptors, accept fails every
    // 50 ms.
    rtl::TLog::Write(std::string("webhost: ") + what + ": " + ec.message());
}

} // namespace webhost
