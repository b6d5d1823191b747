#include "platform/remoting/TRESTDispatcher.h"

#include "platform/net/TUtf8.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSErrorReply.h"
#include "platform/remoting/TDSRESTPath.h"
#include "platform/remoting/TDSServer.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TLog.h"

#include <algorithm>
#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

namespace remoting {

using protocol::TValueKind;

namespace {

// Reversing a string swaps the halves of a surrogate pair, and a lone half has no UTF-8 form: in
// memory it is kept as its own three-byte sequence (ED A0..BF xx), which only our own peers read.
// REST clients get valid JSON instead: each lone half becomes its \uXXXX escape. Such bytes can only
// stand inside a JSON string, so a plain pass over the text is enough.
std::string EscapeLoneSurrogates(std::string text)
{
    constexpr char Lead = '\xED';
    if (text.find(Lead) == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto second = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (text[i] != Lead || second < 0xA0 || second > 0xBF) {
            out += text[i];
            continue;
        }
        const unsigned unit
            = 0xD000 | ((second & 0x3F) << 6) | (static_cast<unsigned char>(text[i + 2]) & 0x3F);
        static constexpr char Hex[] = "0123456789abcdef";
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += Hex[(unit >> shift) & 0xF];
        i += 2;
    }
    return out;
}

std::string JSONText(const boost::json::value& value)
{
    return EscapeLoneSurrogates(boost::json::serialize(value));
}

TDSHTTPResponse Error(unsigned status, std::string_view message)
{
    return TDSErrorReply::Response(status, message);
}

std::string MethodName(const TDSMethodRef& ref)
{
    return ref.cls->Name() + "." + ref.method->name;
}

// Callers of REST send strings and JSON only: a call-back or a stream has no way through.
void CheckCarriable(const TDSMethodRef& ref)
{
    const auto& params = ref.method->params;
    if (std::find(params.begin(), params.end(), TValueKind::Callback) != params.end())
        throw rtl::EArgumentException(MethodName(ref)
            + " takes a call-back, which REST cannot carry: the method calls back to the client"
              " for every word; call it over TCP");
    if (std::find(params.begin(), params.end(), TValueKind::Stream) != params.end()
        || ref.method->result == TValueKind::Stream)
        throw rtl::EArgumentException(MethodName(ref) + " passes a stream, which REST cannot carry");
}

TDSValue FromPath(TValueKind kind, const std::string& segment)
{
    if (kind == TValueKind::JSON)
        return TDSValue::JSON(protocol::ParseJSON(segment));
    return TDSValue::String(rtl::Utf8ToUtf16(segment));
}

TDSValue FromBody(TValueKind kind, boost::json::value& element)
{
    if (kind == TValueKind::String) {
        if (!element.is_string())
            throw rtl::EArgumentException("A string argument must be a JSON string");
        const auto& text = element.get_string();
        auto value = TDSValue::String(rtl::Utf8ToUtf16({ text.data(), text.size() }));
        element = nullptr; // its UTF-8 is not needed any more
        return value;
    }
    return TDSValue::JSON(std::move(element));
}

std::vector<TDSValue> Arguments(
    const TDSMethodRef& ref, const TDSRESTPath& path, const TDSHTTPRequest& request)
{
    const auto& params = ref.method->params;
    boost::json::array bodyArgs;
    if (request.method == "POST" && !request.body.empty()) {
        // Every string of the body becomes UTF-16: bytes that are not UTF-8 are the client's error.
        if (!IsUtf8(request.body))
            throw EProtocolError("The body of a POST is not valid UTF-8");
        auto body = protocol::ParseJSON(request.body);
        if (request.bodyStorage)
            std::string().swap(*request.bodyStorage);
        if (!body.is_array())
            throw EProtocolError("The body of a POST must be a JSON array of arguments");
        bodyArgs = std::move(body.get_array());
    }
    auto count = path.args.size() + bodyArgs.size();
    if (count != params.size())
        throw rtl::EArgumentException(MethodName(ref) + " takes " + std::to_string(params.size())
            + " argument(s), not " + std::to_string(count));
    std::vector<TDSValue> args;
    args.reserve(count);
    for (const auto& segment : path.args)
        args.push_back(FromPath(params[args.size()], segment));
    for (auto& element : bodyArgs)
        args.push_back(FromBody(params[args.size()], element));
    return args;
}

// {"result":[<result>]}. Each form of a string result is freed as soon as the next is made, so that
// a large one is held twice at most, not four times.
std::string ResultText(TDSValue result)
{
    if (result.kind != TValueKind::String) {
        boost::json::object body;
        auto& results = body["result"].emplace_array();
        results.push_back(result.kind == TValueKind::JSON ? std::move(result.json) : nullptr);
        result.json = nullptr;
        return JSONText(body);
    }
    auto bytes = rtl::Utf16ToUtf8(result.string);
    std::u16string().swap(result.string);
    auto quoted = boost::json::serialize(boost::json::string_view(bytes.data(), bytes.size()));
    std::string().swap(bytes);
    constexpr std::string_view Head = R"({"result":[)", Tail = "]}";
    std::string text;
    text.reserve(Head.size() + quoted.size() + Tail.size());
    text.append(Head).append(quoted).append(Tail);
    std::string().swap(quoted);
    return EscapeLoneSurrogates(std::move(text));
}

} // namespace

bool TRESTDispatcher::Handles(std::string_view target) const
{
    return target.size() > Context.size() && target[0] == '/' && target.substr(1, Context.size()) == Context;
}

TDSHTTPResponse TRESTDispatcher::Dispatch(const TDSHTTPRequest& request) const
{
    // The last resort too: nothing that a request makes fail leaves the mapping without an answer.
    try {
        return Run(request);
    } catch (...) {
        return TDSErrorReply::ForCurrentException("rest").Response();
    }
}

TDSHTTPResponse TRESTDispatcher::Run(const TDSHTTPRequest& request) const
{
    if (request.method != "GET" && request.method != "POST") {
        auto refused
            = Error(405, "Method " + std::string(request.method) + " is not supported; use GET or POST");
        refused.allow = "GET, POST";
        return refused;
    }
    auto path = TDSRESTPath::Parse(request.target, Context, RESTContext);
    auto ref = FServer.FindMethod(path.className, path.methodName);
    CheckCarriable(ref);
    auto args = Arguments(ref, path, request);
    TDSSession session;
    TDSValue result;
    try {
        result = FServer.Invoke(session, ref, args);
    } catch (const rtl::Exception& e) {
        return Error(500, e.Message()); // the method's own error, whatever its class
    }
    args.clear();
    return { 200, "application/json", ResultText(std::move(result)), {} };
}

} // namespace remoting
