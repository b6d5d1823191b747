#pragma once

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <string>
#include <utility>
#include <vector>

namespace webhost::testing {

using TResponse = boost::beast::http::response<boost::beast::http::string_body>;
using THeaders = std::vector<std::pair<std::string, std::string>>;

// One request on a connection of its own to 127.0.0.1:port; throws if the server gives no answer
// within a minute.
TResponse Fetch(unsigned short port, boost::beast::http::verb method, const std::string& target,
    const std::string& body = {}, const THeaders& headers = {});

inline TResponse Get(unsigned short port, const std::string& target)
{
    return Fetch(port, boost::beast::http::verb::get, target);
}

} // namespace webhost::testing
