#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace net {

// The messages the HTTP servers read and write: whole, with their bodies in strings.
using THTTPRequest = boost::beast::http::request<boost::beast::http::string_body>;
using THTTPResponse = boost::beast::http::response<boost::beast::http::string_body>;

} // namespace net
