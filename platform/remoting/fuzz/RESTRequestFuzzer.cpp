// Feeds arbitrary bytes as one HTTP request (request line, headers, body) through what both HTTP
// servers do with it: the HTTP parser, the rules on transfer codings and targets, and the REST
// mapping of a small published class. Whatever arrives, the answer must be a JSON object holding
// "result" or "error", in valid UTF-8, with one of the mapping's statuses.
#include "platform/net/THTTPPolicy.h"
#include "platform/net/TUtf8.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerClass.h"
#include "platform/remoting/TRESTDispatcher.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/parse.hpp>
#include <cstdlib>
#include <string_view>

using namespace remoting;
namespace http = boost::beast::http;

namespace {

// One method of each argument kind that REST carries, and one that fails.
class TFuzzMethods {
public:
    std::u16string Reverse(std::u16string_view value) { return rtl::ReverseString(value); }
    boost::json::value Echo(const boost::json::value& value) { return value; }
    std::u16string Fail(std::u16string_view value)
    {
        throw rtl::EConvertError("'" + rtl::Utf16ToUtf8(value) + "' is not a valid integer value");
    }

    static const TDSClass& Class()
    {
        static const TDSClass cls = TDSClass::Of<TFuzzMethods>("TFuzzMethods")
                                        .Publish("Reverse", &TFuzzMethods::Reverse)
                                        .Publish("Echo", &TFuzzMethods::Echo)
                                        .Publish("Fail", &TFuzzMethods::Fail);
        return cls;
    }
};

struct TFixture {
    TFixture()
    {
        ServerClass.OnGetClass = [](TDSServerClass&, const TDSClass*& cls) { cls = &TFuzzMethods::Class(); };
        Server.Start();
    }
    TDSServer Server;
    TDSServerClass ServerClass { Server };
    TRESTDispatcher Dispatcher { Server };
};

bool IsAnswer(const TDSHTTPResponse& answer)
{
    if (!net::TUtf8::IsValid(answer.body, net::TUtf8::TSurrogates::Refused))
        return false;
    boost::json::error_code ec;
    const auto body = boost::json::parse(answer.body, ec);
    if (ec || !body.is_object())
        return false;
    const auto& object = body.get_object();
    switch (answer.status) {
    case 200:
        return object.contains("result");
    case 400:
    case 404:
    case 405:
    case 500:
        return object.contains("error") && object.at("error").is_string();
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TFixture fixture;
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(1 << 20);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    if (!ec && !parser.is_done())
        parser.put_eof(ec);
    if (ec || !parser.is_done())
        return 0; // the servers answer a request they cannot read with 400 before this point
    const auto& request = parser.get();
    if (!net::THTTPPolicy::TransferEncodingSupported(request[http::field::transfer_encoding]))
        return 0; // answered with 501
    const auto target = net::THTTPPolicy::OriginForm(request.target());
    if (!fixture.Dispatcher.Handles(target))
        return 0;
    const auto answer = fixture.Dispatcher.Dispatch({ request.method_string(), target, request.body() });
    if (!IsAnswer(answer) || (answer.status == 405 && answer.allow.empty()))
        std::abort();
    return 0;
}
