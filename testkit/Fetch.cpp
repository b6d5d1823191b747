#include "testkit/Fetch.h"

namespace testkit {

namespace http = boost::beast::http;

TResponse Fetch(std::uint16_t port, http::verb method, const std::string& target, const std::string& body,
    const THeaders& headers)
{
    TLoopbackClient client(port, "127.0.0.1", std::chrono::seconds(60));
    TRequest request(method, target, 11);
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (const auto& [name, value] : headers)
        request.set(name, value);
    request.body() = body;
    request.prepare_payload();
    client.Send(request);
    return client.ReadResponse();
}

} // namespace testkit
