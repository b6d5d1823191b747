#pragma once

#include "testkit/TLoopbackClient.h"

#include <boost/beast/http/verb.hpp>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

using THeaders = std::vector<std::pair<std::string, std::string>>;

// One request on a connection of its own to 127.0.0.1:port, with Host and the body's length set;
// throws if the server gives no whole answer within a minute.
TResponse Fetch(std::uint16_t port, boost::beast::http::verb method, const std::string& target,
    const std::string& body = {}, const THeaders& headers = {});

// The same over TLS to localhost:port, the server's certificate checked against the CA file and for
// "localhost"; throws with the library's reason if the handshake fails.
TResponse FetchSecure(std::uint16_t port, boost::beast::http::verb method, const std::string& target,
    const std::string& caFile, const std::string& body = {}, const THeaders& headers = {});

inline TResponse Get(std::uint16_t port, const std::string& target)
{
    return Fetch(port, boost::beast::http::verb::get, target);
}

} // namespace testkit
