/*
 * Coroutine clients that load the HTTP servers and judge their answers. The good client asks
 * NextExchange for a request paired with its expected body, sends it and compares the answer after
 * Canonical has evened out its JSON; the large client does one such call with a body it checks by
 * hand. The misbehaving client writes raw text from BadRequest on a plain socket and watches
 * through ReadFor how the server ends the connection. All of them report into the stats of the
 * shared TSoakContext, and a client that meets a failure records it and ends without stopping the
 * others.
 */
#include "tools/soak/THttpClients.h"

#include "tools/soak/TSoakText.h"

#include <algorithm>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <random>

namespace soak {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace json = boost::json;
using asio::awaitable;
using asio::use_awaitable;
using namespace asio::experimental::awaitable_operators;

namespace {

// Serves both as the expected body and as the one body that Canonical lets past the JSON parser,
// so the default page is compared byte for byte.
constexpr std::string_view Page = "<html><heading/><body>Marrowind Server</body></html>";
constexpr std::string_view MethodsPath = "/remoting/rest/TServerMethods/";

// Works on unsigned bytes, which keeps the argument of isalnum in its allowed range and `c >> 4`
// within 0 to 15. A space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
std::string PercentEncoded(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Shifts ASCII letters by 0x20, so 'a' (0x61) becomes 'A' (0x41). The bytes of multi-byte UTF-8
// characters lie outside both letter ranges and pass unchanged, which leaves the text as valid as
// it came.
std::string AsciiCase(std::string text, bool upper)
{
    for (auto& c : text) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 0x20);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    }
    return text;
}

struct TExchange {
    http::request<http::string_body> request;
    std::string expectedBody; // compared as JSON unless it is the page
};

// Draws the kind of request first and the test value second, in the same order each time, so the
// seed of a client settles its whole sequence of requests. Without webhost the draw is modulo 3,
// and the page request (choice 3) cannot come up.
TExchange NextExchange(std::mt19937& random, bool webhost)
{
    TExchange exchange;
    auto& req = exchange.request;
    req.version(11);
    req.set(http::field::host, "127.0.0.1");
    req.keep_alive(true);
    const auto choice = random() % (webhost ? 4 : 3);
    const auto cases = TReverseCase::Make(random, true);
    if (choice == 0) {
        req.method(http::verb::get);
        req.target(std::string(MethodsPath) + "ReverseString/" + PercentEncoded(cases.value));
        exchange.expectedBody
            = json::serialize(json::object { { "result", json::array { cases.reversed } } });
    } else if (choice == 1) {
        req.method(http::verb::post);
        req.target(std::string(MethodsPath) + "ReverseString");
        req.body() = json::serialize(json::array { cases.value });
        exchange.expectedBody
            = json::serialize(json::object { { "result", json::array { cases.reversed } } });
    } else if (choice == 2) {
        req.method(http::verb::get);
        req.target(std::string(MethodsPath) + "TransformString/" + PercentEncoded(cases.value));
        // A Boost.JSON object is written in the order of insertion, and the comparison is of
        // strings, so the order Original, Upper, Lower, Reverse is part of what the server's
        // answer must match.
        json::object object;
        object["Original"] = cases.value;
        object["Upper"] = AsciiCase(cases.value, true);
        object["Lower"] = AsciiCase(cases.value, false);
        object["Reverse"] = cases.reversed;
        exchange.expectedBody = json::serialize(json::object { { "result", json::array { object } } });
    } else {
        req.method(http::verb::get);
        req.target("/");
        exchange.expectedBody = Page;
    }
    // Derives Content-Length from the body, so it has to come after the branches that fill the
    // body in.
    req.prepare_payload();
    return exchange;
}

// The body as JSON, written back in its plain form, so that escapes do not matter.
std::string Canonical(const std::string& body)
{
    // The page is not JSON and would otherwise be turned into a parse failure.
    if (body == Page)
        return body;
    boost::system::error_code ec;
    auto value = json::parse(body, ec);
    return ec ? "not JSON: " + body.substr(0, 120) : json::serialize(value);
}

// Closed stands for a clean end of stream as well as for a reset or other read error.
enum class TRead { Data, Timeout, Closed };

// One read of what the server sends, for at most `timeout`. The read reports its error instead of
// throwing it: `||` waits for the first operation that succeeds.
awaitable<TRead> ReadFor(asio::ip::tcp::socket& socket, std::string& into, std::chrono::milliseconds timeout)
{
    char buffer[4096];
    asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
    boost::system::error_code ec;
    // The operation that finishes first cancels the other, and index 0 is the read, index 1 the
    // timer. If the read threw on a reset, `||` would go on waiting for the timer and a closed
    // connection would look like a timeout.
    auto result
        = co_await (socket.async_read_some(asio::buffer(buffer), asio::redirect_error(use_awaitable, ec))
            || timer.async_wait(use_awaitable));
    // Has to be tested before `ec`: when the timer wins, the cancelled read leaves an error in
    // `ec` too, which would otherwise pass for a close by the server.
    if (result.index() == 1)
        co_return TRead::Timeout;
    if (ec)
        co_return TRead::Closed; // end of stream or reset: either way the server closed
    into.append(buffer, std::get<0>(result));
    co_return TRead::Data;
}

// Hand-written request text, as a request library would not produce most of these forms. The two
// slow kinds stop in the middle, and BadHttpClient goes on from there.
std::string BadRequest(TBadHttp kind)
{
    const std::string host = "Host: 127.0.0.1\r\n";
    switch (kind) {
    case TBadHttp::SlowHeader:
        // The last header line has no line end, so each further byte just lengthens the value of
        // X-Slow and the header never finishes.
        return "GET " + std::string(MethodsPath) + "ReverseString/slow HTTP/1.1\r\n" + host + "X-Slow: ";
    case TBadHttp::SlowBody:
        // Two of the 300 announced body bytes are sent here; at one byte a second the other 298
        // would take almost five minutes.
        return "POST " + std::string(MethodsPath) + "ReverseString HTTP/1.1\r\n" + host
            + "Content-Length: 300\r\n\r\n[\"";
    case TBadHttp::HugeHeader:
        return "GET " + std::string(MethodsPath) + "ReverseString/abc HTTP/1.1\r\n" + host
            + "X-Big: " + std::string(64 * 1024, 'b') + "\r\n\r\n";
    case TBadHttp::BadMethod:
        return "BREW " + std::string(MethodsPath) + "ReverseString/abc HTTP/1.1\r\n" + host + "\r\n";
    case TBadHttp::BadEscape:
        // Holds two kinds of broken escape: "%zz", which is not hexadecimal, and "%4", which ends
        // after one digit.
        return "GET " + std::string(MethodsPath) + "ReverseString/a%zzb%4 HTTP/1.1\r\n" + host + "\r\n";
    case TBadHttp::LongPath:
        return "GET " + std::string(MethodsPath) + "ReverseString/" + std::string(100 * 1024, 'p')
            + " HTTP/1.1\r\n" + host + "\r\n";
    case TBadHttp::InvalidUtf8Reverse:
        // The length counts the bracket, the quote, the byte FF, the quote and the bracket. FF
        // occurs nowhere in valid UTF-8. The length must be kept in step with the body, or the
        // server would wait for more or stop short.
        return "POST " + std::string(MethodsPath) + "ReverseString HTTP/1.1\r\n" + host
            + "Content-Length: 5\r\n\r\n[\"\xff\"]";
    case TBadHttp::InvalidUtf8Transform:
        // After the 'a' come an overlong form (C0 AF), a code point above U+10FFFF (F4 90 80 80)
        // and a three-byte character cut after two bytes (E2 82). With the brackets and quotes
        // that makes 13 bytes.
        return "POST " + std::string(MethodsPath) + "TransformString HTTP/1.1\r\n" + host
            + "Content-Length: 13\r\n\r\n[\"a\xc0\xaf\xf4\x90\x80\x80\xe2\x82\"]";
    }
    return {};
}

} // namespace

const char* BadHttpName(TBadHttp kind)
{
    switch (kind) {
    case TBadHttp::SlowHeader:
        return "slow header";
    case TBadHttp::SlowBody:
        return "slow body";
    case TBadHttp::HugeHeader:
        return "oversized header";
    case TBadHttp::BadMethod:
        return "bad method";
    case TBadHttp::BadEscape:
        return "bad percent-encoding";
    case TBadHttp::LongPath:
        return "overlong path";
    case TBadHttp::InvalidUtf8Reverse:
        return "invalid UTF-8 body (ReverseString)";
    case TBadHttp::InvalidUtf8Transform:
        return "invalid UTF-8 body (TransformString)";
    }
    return "?";
}

// Runs one request at a time on one connection; a failed status, a wrong body, a closed connection
// or an exception ends this client after it is recorded.
awaitable<void> GoodHttpClient(
    TSoakContext& context, unsigned id, asio::ip::tcp::endpoint server, bool webhost)
{
    const std::string where = webhost ? "webhost: " : "rest: ";
    // Each kind of client seeds from a range of its own, such as 1000000, 2000000 or 3000000 plus
    // the id, so that clients of different kinds do not repeat each other's random values.
    std::mt19937 random(2000000 + id);
    try {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(context.ioTimeout);
        co_await stream.async_connect(server, use_awaitable);
        // Kept across the rounds because a read may take in bytes beyond the current response, and
        // those belong to the next one.
        beast::flat_buffer buffer;
        // The end of the load is looked at between rounds, so an exchange under way is finished
        // first. With maxCalls at 2 the limit is 40 exchanges.
        for (int round = 0; round < context.maxCalls * 20 && TClock::now() < context.loadEnd; ++round) {
            auto exchange = NextExchange(random, webhost);
            // A deadline on a tcp_stream is a fixed point in time and is not renewed by activity.
            // Set here, it covers the write and the read of this round together; when it passes,
            // the operation throws and the catch below reports it.
            stream.expires_after(context.ioTimeout);
            co_await http::async_write(stream, exchange.request, use_awaitable);
            http::response<http::string_body> res;
            co_await http::async_read(stream, buffer, res, use_awaitable);
            if (res.result() != http::status::ok) {
                context.stats.Problem(where + "status " + std::to_string(res.result_int()) + " for "
                        + std::string(exchange.request.target().substr(0, 80)) + ": "
                        + res.body().substr(0, 120),
                    true);
                co_return;
            }
            if (Canonical(res.body()) != exchange.expectedBody) {
                ++context.stats.Wrong;
                context.stats.Problem(where + "wrong answer " + res.body().substr(0, 120) + " for "
                        + std::string(exchange.request.target().substr(0, 80)),
                    false);
                co_return;
            }
            ++context.stats.OkCalls;
            // The request asked for keep-alive, so a response that ends the connection is a
            // problem even though its answer was right and has been counted.
            if (!res.keep_alive()) {
                context.stats.Problem(where + "the server closed a keep-alive connection", true);
                co_return;
            }
        }
    } catch (const std::exception& e) {
        context.stats.Problem(where + e.what(), true);
    }
}

// Sends the bad request, then reads until the server closes or the limit passes, and judges the
// result by the bytes collected in `answer`.
awaitable<void> BadHttpClient(
    TSoakContext& context, asio::ip::tcp::endpoint server, TBadHttp kind, std::chrono::milliseconds delay)
{
    const std::string what
        = std::string(server == context.webhost ? "webhost" : "rest") + " " + BadHttpName(kind);
    asio::steady_timer wait(co_await asio::this_coro::executor, delay);
    co_await wait.async_wait(use_awaitable);
    try {
        asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
        co_await socket.async_connect(server, use_awaitable);
        // The server may answer and close before it has read all of a request that is too big: the
        // write then fails, and the answer is still there to read.
        boost::system::error_code ec;
        // The temporary string from BadRequest lives until the whole co_await expression is done,
        // so the buffer stays valid while the coroutine is suspended.
        co_await asio::async_write(
            socket, asio::buffer(BadRequest(kind)), asio::redirect_error(use_awaitable, ec));
        std::string answer;
        const bool slow = kind == TBadHttp::SlowHeader || kind == TBadHttp::SlowBody;
        // Bodies that are not UTF-8 reach the REST mapping, which answers with its JSON error.
        const bool rest = kind == TBadHttp::InvalidUtf8Reverse || kind == TBadHttp::InvalidUtf8Transform;
        const auto since = TClock::now();
        // The slow kinds have to outlast the server's own timeout, with 15 seconds to spare: a
        // serverTimeout of 30 s gives a limit of 45 s.
        const auto limit = slow ? context.serverTimeout + std::chrono::seconds(15) : std::chrono::seconds(15);
        TRead read = TRead::Data;
        while (read != TRead::Closed && TClock::now() - since < limit) {
            read = co_await ReadFor(socket, answer, std::chrono::seconds(1));
            // The one-second timeout of ReadFor sets the pace. Once any answer has arrived no more
            // is sent, and a failed write is ignored because the next read reports the close.
            if (read == TRead::Timeout && slow && answer.empty())
                asio::write(socket, asio::buffer("a", 1), ec); // one more byte a second
        }
        // A slow request may be cut off with no answer at all or with a 4xx. The other kinds need
        // a 4xx, and the two UTF-8 kinds also the JSON error text, so an oversized header that is
        // closed without a word is a problem.
        if (read != TRead::Closed)
            context.stats.Problem(what + ": connection still open after "
                    + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s",
                false);
        else if (slow && (answer.empty() || answer.starts_with("HTTP/1.1 4")))
            ++context.stats.SlowCut;
        else if (!slow && answer.starts_with("HTTP/1.1 4")
            && (!rest || answer.find("{\"error\":\"") != std::string::npos))
            ++context.stats.BadRefused;
        else
            context.stats.Problem(what + ": answered " + answer.substr(0, answer.find('\r')), false);
    } catch (const std::exception& e) {
        context.stats.Problem(what + ": " + e.what(), false);
    }
}

awaitable<void> LargeHttpClient(TSoakContext& context, unsigned id, asio::ip::tcp::endpoint server,
    std::size_t size, std::chrono::milliseconds delay)
{
    asio::steady_timer wait(co_await asio::this_coro::executor, delay);
    co_await wait.async_wait(use_awaitable);
    try {
        // Lower-case letters need no escaping in JSON, so the sizes of the request and of the
        // answer follow directly from `size`.
        std::string value(size, 'a');
        std::mt19937 random(4000000 + id);
        for (auto& c : value)
            c = static_cast<char>('a' + random() % 26);
        http::request<http::string_body> req { http::verb::post, std::string(MethodsPath) + "ReverseString",
            11 };
        req.set(http::field::host, "127.0.0.1");
        req.body() = "[\"" + value + "\"]";
        req.prepare_payload();
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(context.ioTimeout);
        co_await stream.async_connect(server, use_awaitable);
        co_await http::async_write(stream, req, use_awaitable);
        // The answer is checked against `value`, so the request can be emptied once it is written.
        req = {};
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // Beast refuses a response body above its default limit, so a large answer needs one of
        // its own. The spare 1024 bytes hold the JSON around the value and leave room to read a
        // short error text.
        parser.body_limit(size + 1024);
        co_await http::async_read(stream, buffer, parser, use_awaitable);
        const auto& body = parser.get().body();
        const std::string_view prefix = "{\"result\":[\"", suffix = "\"]}";
        // The order matters: the size test guarantees that `size` bytes follow the prefix before
        // std::equal reads them. The prefix has 12 bytes and the suffix 3, so a value of 1000
        // letters must give a body of 1015.
        if (parser.get().result() != http::status::ok || body.size() != prefix.size() + size + suffix.size()
            || !body.starts_with(prefix) || !body.ends_with(suffix)
            || !std::equal(
                value.rbegin(), value.rend(), body.begin() + static_cast<std::ptrdiff_t>(prefix.size()))) {
            ++context.stats.Wrong;
            context.stats.Problem("rest large call: status " + std::to_string(parser.get().result_int())
                    + ", " + body.substr(0, 80),
                false);
            co_return;
        }
        ++context.stats.OkCalls;
        ++context.stats.LargeCalls;
    } catch (const std::exception& e) {
        context.stats.Problem(std::string("rest large call: ") + e.what(), true);
    }
}

} // namespace soak
