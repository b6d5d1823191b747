#pragma once

#include <boost/beast/core/error.hpp>

namespace webhost {

// Reports a failed network operation of the host in the log (standard error). A client that goes away or
// times out is part of normal life and is not reported.
void Fail(boost::beast::error_code ec, const char* what);

} // namespace webhost
