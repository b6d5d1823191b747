#include "tools/soak/TTunnelLink.h"

#include "platform/remoting/Protocol.h"
#include "tools/soak/TSoakCalls.h"

#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>
#include <stdexcept>

namespace soak {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// A server's answer to a step that waits longer than this many long polls is taken for lost.
constexpr int MaxPolls = 4;

std::string Describe(const TTunnelLink::TAnswer& answer)
{
    return "status " + std::to_string(answer.status) + " " + answer.body.substr(0, 160);
}

// The frame of a 200 answer: its length field must say the rest of the body, no more, no less.
TOwnedFrame ParseFrame(const std::string& body)
{
    if (body.size() < remoting::protocol::LengthSize + 1)
        throw TWrongAnswer { "a step's answer of " + std::to_string(body.size()) + " bytes is no frame" };
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < remoting::protocol::LengthSize; ++i)
        length = length << 8 | static_cast<unsigned char>(body[i]);
    if (length != body.size() - remoting::protocol::LengthSize)
        throw TWrongAnswer { "a step's answer says " + std::to_string(length) + " bytes follow, but "
            + std::to_string(body.size() - remoting::protocol::LengthSize) + " do" };
    return { static_cast<remoting::protocol::TFrameKind>(body[remoting::protocol::LengthSize]),
        body.substr(remoting::protocol::LengthSize + 1) };
}

} // namespace

TTunnelLink::TTunnelLink(asio::any_io_executor executor, TTunnelTarget target, bool connectionPerStep)
    : FExecutor(std::move(executor))
    , FTarget(std::move(target))
    , FConnectionPerStep(connectionPerStep)
{ }

std::string TTunnelLink::Target() const
{
    return FTarget.prefix + "/remoting/tunnel" + (FId.empty() ? "" : "/" + FId);
}

awaitable<void> TTunnelLink::Connect(std::chrono::seconds timeout)
{
    if (FStream)
        co_return;
    FStream.emplace(FExecutor);
    FBuffer.clear();
    FStream->expires_after(timeout);
    co_await FStream->async_connect(FTarget.server, use_awaitable);
    FStream->socket().set_option(asio::ip::tcp::no_delay(true));
}

void TTunnelLink::Drop(bool reset)
{
    if (!FStream)
        return;
    boost::system::error_code ignored;
    if (reset)
        FStream->socket().set_option(asio::socket_base::linger(true, 0), ignored);
    FStream->socket().close(ignored);
    FStream.reset();
}

awaitable<TTunnelLink::TAnswer> TTunnelLink::Exchange(
    http::verb verb, std::optional<std::uint64_t> sequence, std::string body, std::chrono::seconds timeout)
{
    http::request<http::string_body> request { verb, Target(), 11 };
    request.set(http::field::host, "127.0.0.1");
    request.keep_alive(true);
    if (sequence)
        request.set("Remoting-Sequence", std::to_string(*sequence));
    if (!body.empty())
        request.set(http::field::content_type, "application/octet-stream");
    request.body() = std::move(body);
    request.prepare_payload();
    co_await Connect(timeout);
    http::response_parser<http::string_body> parser;
    parser.body_limit(remoting::protocol::MaxFrameSize + remoting::protocol::LengthSize);
    try {
        FStream->expires_after(timeout);
        co_await http::async_write(*FStream, request, use_awaitable);
        co_await http::async_read(*FStream, FBuffer, parser, use_awaitable);
    } catch (...) {
        Drop(false);
        throw;
    }
    auto response = parser.release();
    if (!response.keep_alive() || FConnectionPerStep)
        Drop(false);
    if (response[http::field::cache_control] != "no-store")
        throw TWrongAnswer { "a tunnel answer without Cache-Control: no-store" };
    co_return TAnswer { response.result_int(), std::move(response.body()),
        std::string(response["Remoting-Sequence"]) };
}

awaitable<void> TTunnelLink::Open(std::chrono::seconds timeout)
{
    auto answer = co_await Exchange(http::verb::post, std::nullopt, {}, timeout);
    if (answer.status != 201)
        throw std::runtime_error("open: " + Describe(answer));
    const auto value = boost::json::parse(answer.body);
    const auto* session = value.is_object() ? value.as_object().if_contains("session") : nullptr;
    if (!session || !session->is_string() || session->as_string().size() != 48)
        throw TWrongAnswer { "open answered " + answer.body.substr(0, 160) };
    FId = session->as_string().c_str();
}

awaitable<std::string> TTunnelLink::StepUntilFrame(
    std::uint64_t sequence, std::string body, std::chrono::seconds timeout)
{
    for (int poll = 0; poll < MaxPolls; ++poll) {
        auto answer = co_await Exchange(http::verb::post, sequence, std::move(body), timeout);
        body.clear(); // asked again: the server does not look at the body
        if (answer.status != 200 && answer.status != 204)
            throw std::runtime_error("step " + std::to_string(sequence) + ": " + Describe(answer));
        if (answer.sequence != std::to_string(sequence))
            throw TWrongAnswer { "step " + std::to_string(sequence) + " answered as step \"" + answer.sequence
                + "\"" };
        if (answer.status == 200)
            co_return std::move(answer.body);
        if (!answer.body.empty())
            throw TWrongAnswer { "a 204 answer with a body" };
    }
    throw std::runtime_error(
        "step " + std::to_string(sequence) + ": no frame after " + std::to_string(MaxPolls) + " long polls");
}

awaitable<void> TTunnelLink::Write(const std::string& frame, std::chrono::seconds timeout)
{
    FAnswer = co_await StepUntilFrame(++FSequence, frame, timeout);
    FAnswerUnread = true;
    if (FAskAgain && (*FAskAgain)() % 8 == 0) {
        ++FAskedAgain;
        std::string body; // the body of a step asked again does not matter: empty or as it was
        if ((*FAskAgain)() % 2)
            body = frame;
        const auto again = co_await Again(std::move(body), timeout);
        if (again != FAnswer)
            throw TWrongAnswer { "step " + std::to_string(FSequence) + " asked again got another frame" };
    }
}

awaitable<TOwnedFrame> TTunnelLink::Read(std::chrono::seconds)
{
    if (!FAnswerUnread)
        throw std::logic_error("a tunnel frame read with no step before it");
    FAnswerUnread = false;
    co_return ParseFrame(FAnswer);
}

awaitable<std::string> TTunnelLink::Again(std::string body, std::chrono::seconds timeout)
{
    co_return co_await StepUntilFrame(FSequence, std::move(body), timeout);
}

std::string TTunnelLink::StepHead(std::uint64_t sequence, std::size_t length) const
{
    return "POST " + Target() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRemoting-Sequence: "
        + std::to_string(sequence) + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + std::to_string(length) + "\r\n\r\n";
}

awaitable<void> TTunnelLink::SendAndLeave(const std::string& frame, std::chrono::seconds timeout)
{
    Drop(false);
    co_await Connect(timeout);
    FStream->expires_after(timeout);
    co_await asio::async_write(
        *FStream, asio::buffer(StepHead(++FSequence, frame.size()) + frame), use_awaitable);
    char first;
    co_await FStream->async_read_some(asio::buffer(&first, 1), use_awaitable);
    Drop(true);
}

awaitable<void> TTunnelLink::SendPartAndReset(
    const std::string& frame, std::size_t sent, std::chrono::seconds timeout)
{
    Drop(false);
    co_await Connect(timeout);
    FStream->expires_after(timeout);
    co_await asio::async_write(
        *FStream, asio::buffer(StepHead(FSequence + 1, frame.size()) + frame.substr(0, sent)), use_awaitable);
    Drop(true);
}

awaitable<void> TTunnelLink::End(std::chrono::seconds timeout)
{
    auto answer = co_await Exchange(http::verb::delete_, std::nullopt, {}, timeout);
    if (answer.status != 204)
        throw std::runtime_error("end: " + Describe(answer));
}

} // namespace soak
