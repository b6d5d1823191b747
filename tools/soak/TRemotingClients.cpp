/*
 * Coroutine clients that speak the framed remoting protocol to wordserver over TCP. Each connects
 * under ioTimeout and wraps its stream in a TFrameLink, then makes calls and answers the
 * call-backs the server sends in between. The good and large clients compare results with values
 * worked out locally, while the fault clients abandon a call at a chosen point and another client
 * feeds a frame byte by byte. Outcomes go to the shared stats as counters or as problem texts, and
 * an exception inside a client's conversation ends that client alone.
 */
#include "tools/soak/TRemotingClients.h"

#include "tools/soak/TFrameLink.h"
#include "tools/soak/TSoakCalls.h"
#include "tools/soak/TSoakText.h"

#include <algorithm>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <random>

namespace soak {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::awaitable;
using asio::use_awaitable;
using remoting::protocol::TFrameKind;
using remoting::protocol::TValueKind;

const char* FaultName(TFault fault)
{
    switch (fault) {
    case TFault::Close:
        return "close";
    case TFault::Reset:
        return "reset";
    case TFault::HalfFrameClose:
        return "half frame, close";
    case TFault::HalfFrameSilent:
        return "half frame, silent";
    case TFault::Silent:
        return "silent";
    }
    return "?";
}

// Keeps one connection for all its rounds, each of them a ReverseWords followed by a
// ReverseString. Both report a bad result by throwing, so OkCalls is raised only after a call that
// was answered correctly.
awaitable<void> GoodRemotingClient(TSoakContext& context, unsigned id)
{
    std::mt19937 random(id);
    // Made once and used again in each round; the generator then goes on to serve the random
    // choices of the calls.
    const auto text = TSoakText::Make(context.textSize, random);
    try {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(context.ioTimeout);
        co_await stream.async_connect(context.remoting, use_awaitable);
        // A call with call-backs is a long exchange of small frames. Without this option Nagle's
        // algorithm could hold a small frame back until earlier data is acknowledged.
        stream.socket().set_option(asio::ip::tcp::no_delay(true));
        TFrameLink link(stream);
        // Both limits are tested between rounds, so a round that has begun makes both its calls
        // even when loadEnd passes meanwhile.
        for (int round = 0; round < context.maxCalls && TClock::now() < context.loadEnd; ++round) {
            co_await ReverseWords(context, link, text, random);
            ++context.stats.OkCalls;
            co_await ReverseString(context, link, random);
            ++context.stats.OkCalls;
        }
    } catch (const TWrongAnswer& wrong) {
        // Wrong results are kept apart from the failures below, such as a passed deadline or a
        // dropped connection, because the run checks the two counts separately.
        ++context.stats.Wrong;
        context.stats.Problem("tcp: wrong answer: " + wrong.what.substr(0, 200), false);
    } catch (const std::exception& e) {
        context.stats.Problem(std::string("tcp: ") + e.what(), true);
    }
}

// Brings the server to a point where it is waiting for a call-back answer and then breaks off. The
// id sets both how many call-backs are answered first and how much of the last answer is sent.
awaitable<void> FaultRemotingClient(
    TSoakContext& context, unsigned id, TFault fault, std::chrono::milliseconds delay)
{
    std::mt19937 random(1000000 + id);
    const auto text = TSoakText::Make(400, random);
    asio::steady_timer wait(co_await asio::this_coro::executor, delay);
    co_await wait.async_wait(use_awaitable);
    try {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(context.ioTimeout);
        co_await stream.async_connect(context.remoting, use_awaitable);
        TFrameLink link(stream);
        co_await link.Write(WordsCall(text.Text()), context.ioTimeout);
        // Answer a few call-backs, then fail at the next one.
        for (auto answered = id % 4;; --answered) {
            auto frame = co_await link.Read(context.ioTimeout);
            if (frame.kind != TFrameKind::Callback)
                throw std::runtime_error("expected a call-back");
            // Tested before the decrement, so the unsigned count never wraps below zero. With id 6
            // the client answers 6 % 4 = 2 call-backs and fails at the third.
            if (answered == 0)
                break;
            co_await link.Write(AnswerFrame("true"), context.ioTimeout);
        }
        // The first 3 to 6 bytes of a proper answer; id 6 gives 3 + 2 = 5. Varying the cut makes
        // the server's frame reader stop at different places.
        const auto half = AnswerFrame("true").substr(0, 3 + id % 4);
        switch (fault) {
        case TFault::Reset:
            // A linger time of zero makes the close below discard unsent data and send a TCP reset
            // in place of an orderly end, so this case falls through to the plain close.
            stream.socket().set_option(asio::socket_base::linger(true, 0));
            [[fallthrough]];
        case TFault::Close:
            stream.close();
            break;
        case TFault::HalfFrameClose:
            co_await link.Write(half, context.ioTimeout);
            stream.close();
            break;
        case TFault::HalfFrameSilent:
            // The connection stays open with the frame unfinished, and the client then waits just
            // like the wholly silent one.
            co_await link.Write(half, context.ioTimeout);
            [[fallthrough]];
        case TFault::Silent: {
            const auto since = TClock::now();
            char byte;
            beast::error_code ec;
            // Replaces the deadline of the earlier steps, which could pass too early. A
            // serverTimeout of 30 s gives the server 45 s to act.
            stream.expires_after(context.serverTimeout + std::chrono::seconds(15));
            // The one-byte read tells three outcomes apart: a timeout means the server held on to
            // the connection, a byte means it went on talking, and any other error means it ended
            // the connection, which is the wanted result.
            co_await stream.async_read_some(asio::buffer(&byte, 1), asio::redirect_error(use_awaitable, ec));
            if (ec == beast::error::timeout)
                context.stats.Problem(std::string("fault (") + FaultName(fault)
                        + "): server kept the connection "
                        + std::to_string(
                            std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - since).count())
                        + " s",
                    false);
            else if (!ec)
                context.stats.Problem(
                    std::string("fault (") + FaultName(fault) + "): server sent more", false);
            else
                ++context.stats.SilentCut;
            break;
        }
        }
        // Counts the clients that carried their fault through, including a silent one that has
        // just reported a problem. A client that throws earlier is not counted.
        ++context.stats.FaultsDone;
    } catch (const std::exception& e) {
        context.stats.Problem(std::string("fault (") + FaultName(fault) + "): " + e.what(), false);
    }
}

// Makes a single call on a fresh connection, with the same ioTimeout given to writing the whole
// request and to reading the whole answer.
awaitable<void> LargeRemotingClient(
    TSoakContext& context, unsigned id, std::size_t size, std::chrono::milliseconds delay)
{
    asio::steady_timer wait(co_await asio::this_coro::executor, delay);
    co_await wait.async_wait(use_awaitable);
    try {
        std::string value(size, 'a');
        std::mt19937 random(3000000 + id);
        for (auto& c : value)
            c = static_cast<char>('a' + random() % 26);
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(context.ioTimeout);
        co_await stream.async_connect(context.remoting, use_awaitable);
        TFrameLink link(stream);
        co_await link.Write(ReverseCall(value), context.ioTimeout);
        auto frame = co_await link.Read(context.ioTimeout);
        // An error frame is handed to ServerError first, so that its body is not taken for a
        // result.
        if (frame.kind == TFrameKind::Error)
            ServerError(frame);
        auto result = remoting::protocol::ParseResult(frame.body);
        // With four iterators std::equal also compares the lengths, so an answer that is too short
        // or too long counts as wrong without a size test of its own.
        if (frame.kind != TFrameKind::Result || result.kind != TValueKind::String
            || !std::equal(result.bytes.begin(), result.bytes.end(), value.rbegin(), value.rend())) {
            ++context.stats.Wrong;
            context.stats.Problem("tcp large call: wrong answer", false);
            co_return;
        }
        ++context.stats.OkCalls;
        ++context.stats.LargeCalls;
    } catch (const std::exception& e) {
        context.stats.Problem(std::string("tcp large call: ") + e.what(), true);
    }
}

const char* DripName(TDrip kind)
{
    return kind == TDrip::Request ? "drip-fed request" : "drip-fed call-back answer";
}

awaitable<void> DripRemotingClient(TSoakContext& context, TDrip kind, std::chrono::milliseconds delay)
{
    const std::string what = std::string("tcp ") + DripName(kind);
    asio::steady_timer wait(co_await asio::this_coro::executor, delay);
    co_await wait.async_wait(use_awaitable);
    try {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(context.ioTimeout);
        co_await stream.async_connect(context.remoting, use_awaitable);
        TFrameLink link(stream);
        // Long enough that, a byte every half second, it would last twice the server's read timeout.
        const std::size_t length = 4 * static_cast<std::size_t>(context.serverTimeout.count()) + 40;
        // For a serverTimeout of 30 s, `length` is 4 * 30 + 40 = 160 bytes, to which the frame
        // adds its own parts.
        std::string frame;
        if (kind == TDrip::Request) {
            frame = ReverseCall(std::string(length, 'd'));
        } else {
            // An answer is expected only after a call-back, so this kind first starts a call and
            // waits until the server has asked.
            co_await link.Write(WordsCall("drip"), context.ioTimeout);
            if ((co_await link.Read(context.ioTimeout)).kind != TFrameKind::Callback)
                throw std::runtime_error("expected a call-back");
            // The spaces make the answer long while its value stays "true".
            frame = AnswerFrame("true" + std::string(length, ' '));
        }
        const auto since = TClock::now();
        const auto limit = context.serverTimeout + std::chrono::seconds(15);
        boost::system::error_code ec;
        char byte;
        std::size_t sent = 0;
        // Until the server closes: a byte out, then half a second for the server to say something.
        while (sent < frame.size() && TClock::now() - since < limit) {
            co_await asio::async_write(stream.socket(), asio::buffer(frame.data() + sent, 1),
                asio::redirect_error(use_awaitable, ec));
            if (ec)
                break;
            ++sent;
            stream.expires_after(std::chrono::milliseconds(500));
            co_await stream.async_read_some(asio::buffer(&byte, 1), asio::redirect_error(use_awaitable, ec));
            if (ec != beast::error::timeout)
                break;
        }
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - since).count();
        if (!ec)
            context.stats.Problem(
                what + ": the server answered a frame that took " + std::to_string(took) + " s", false);
        else if (ec == beast::error::timeout || sent == frame.size())
            context.stats.Problem(
                what + ": the server kept the connection " + std::to_string(took) + " s", false);
        else
            ++context.stats.DripCut;
    } catch (const std::exception& e) {
        context.stats.Problem(what + ": " + e.what(), false);
    }
}

} // namespace soak
