#include "tools/soak/TTunnelClients.h"

#include "tools/soak/TSoakCalls.h"
#include "tools/soak/TSoakText.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/verb.hpp>
#include <random>
#include <stdexcept>

namespace soak {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::awaitable;
using asio::use_awaitable;
using remoting::protocol::TFrameKind;

namespace {

awaitable<void> Sleep(std::chrono::milliseconds time)
{
    asio::steady_timer timer(co_await asio::this_coro::executor, time);
    co_await timer.async_wait(use_awaitable);
}

// Whether the server ended the session: its next step gets 404. Anything else is a problem, told.
awaitable<bool> Gone(
    TSoakContext& context, TTunnelLink& link, const std::string& what, TClock::time_point since)
{
    const auto answer = co_await link.Exchange(
        http::verb::post, link.Sequence() + 1, AnswerFrame("true"), context.ioTimeout);
    if (answer.status == 404)
        co_return true;
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - since).count();
    context.stats.Problem(what + ": the session was still there after " + std::to_string(took) + " s: status "
            + std::to_string(answer.status),
        false);
    co_return false;
}

// Reads call-backs of a word stream, answering `answered` of them, up to the next one.
awaitable<void> AnswerSome(TSoakContext& context, TTunnelLink& link, unsigned answered)
{
    for (;; --answered) {
        const auto frame = co_await link.Read(context.ioTimeout);
        if (frame.kind != TFrameKind::Callback)
            throw std::runtime_error("expected a call-back");
        if (answered == 0)
            break;
        co_await link.Write(AnswerFrame("true"), context.ioTimeout);
    }
}

// A step asked again gets the frame that answered it, whichever body it carries and on whichever
// connection; a number out of order is refused and leaves the session as it was.
awaitable<void> AskAgainAndOutOfOrder(TSoakContext& context, TTunnelLink& link, std::string first)
{
    const auto again = co_await link.Again({}, context.ioTimeout);
    if (again != first)
        throw TWrongAnswer { "a step asked again got another frame" };
    link.Drop(false);
    const auto elsewhere = co_await link.Again(AnswerFrame("false"), context.ioTimeout);
    if (elsewhere != first)
        throw TWrongAnswer { "a step asked again on a new connection got another frame" };
    const auto refused = co_await link.Exchange(
        http::verb::post, link.Sequence() + 2, AnswerFrame("true"), context.ioTimeout);
    if (refused.status != 409)
        throw TWrongAnswer { "a number out of order got status " + std::to_string(refused.status) };
    const auto after = co_await link.Again({}, context.ioTimeout);
    if (after != first)
        throw TWrongAnswer { "a number out of order changed the session" };
}

} // namespace

const char* TunnelFaultName(TTunnelFault fault)
{
    switch (fault) {
    case TTunnelFault::Vanish:
        return "vanish in a call-back";
    case TTunnelFault::StopPolling:
        return "stop polling";
    case TTunnelFault::AskAgain:
        return "ask again, then vanish";
    case TTunnelFault::PartialStep:
        return "half a step, reset";
    case TTunnelFault::End:
        return "end in a call-back";
    }
    return "?";
}

awaitable<void> GoodTunnelClient(TSoakContext& context, TTunnelTarget target, unsigned id)
{
    const std::string where = target.name + ": ";
    std::mt19937 random(5000000 + id);
    const auto text = TSoakText::Make(context.textSize, random);
    TTunnelLink link(co_await asio::this_coro::executor, std::move(target), id % 4 == 0);
    try {
        link.AskAgainSometimes(&random);
        co_await link.Open(context.ioTimeout);
        for (int round = 0; round < context.maxCalls && TClock::now() < context.loadEnd; ++round) {
            co_await ReverseWords(context, link, text, random);
            ++context.stats.OkCalls;
            ++context.stats.TunnelCalls;
            co_await ReverseString(context, link, random);
            ++context.stats.OkCalls;
            ++context.stats.TunnelCalls;
        }
        co_await link.End(context.ioTimeout);
        const auto after = co_await link.Exchange(
            http::verb::post, link.Sequence() + 1, ReverseCall("gone"), context.ioTimeout);
        if (after.status != 404)
            throw std::runtime_error("an ended session answered " + std::to_string(after.status));
    } catch (const TWrongAnswer& wrong) {
        ++context.stats.Wrong;
        context.stats.Problem(where + "wrong answer: " + wrong.what.substr(0, 200), false);
    } catch (const std::exception& e) {
        context.stats.Problem(where + e.what(), true);
    }
    context.stats.TunnelSteps += link.Steps();
    context.stats.TunnelAskedAgain += link.AskedAgain();
}

awaitable<void> FaultTunnelClient(TSoakContext& context, TTunnelTarget target, unsigned id,
    TTunnelFault fault, std::chrono::milliseconds delay)
{
    const std::string what = target.name + " fault (" + TunnelFaultName(fault) + ")";
    std::mt19937 random(6000000 + id);
    const auto text = TSoakText::Make(400, random);
    co_await Sleep(delay);
    TTunnelLink link(co_await asio::this_coro::executor, std::move(target), false);
    try {
        co_await link.Open(context.ioTimeout);
        co_await link.Write(WordsCall(text.Text()), context.ioTimeout);
        co_await AnswerSome(context, link, id % 4);
        switch (fault) {
        case TTunnelFault::Vanish:
            break;
        case TTunnelFault::StopPolling:
            co_await link.SendAndLeave(AnswerFrame("true"), context.ioTimeout);
            break;
        case TTunnelFault::AskAgain: {
            co_await link.Write(AnswerFrame("true"), context.ioTimeout);
            co_await AskAgainAndOutOfOrder(context, link, link.LastAnswer());
            break;
        }
        case TTunnelFault::PartialStep: {
            const auto frame = AnswerFrame("true");
            co_await link.SendPartAndReset(frame, 1 + id % (frame.size() - 1), context.ioTimeout);
            break;
        }
        case TTunnelFault::End:
            co_await link.End(context.ioTimeout);
            break;
        }
        link.Drop(false);
        const auto since = TClock::now();
        // The server gives a call-back's answer its read timeout; a few seconds more for its sweep.
        if (fault != TTunnelFault::End)
            co_await Sleep(context.serverTimeout + std::chrono::seconds(10));
        const bool gone = co_await Gone(context, link, what, since);
        if (gone)
            ++context.stats.TunnelFreed;
    } catch (const TWrongAnswer& wrong) {
        ++context.stats.Wrong;
        context.stats.Problem(what + ": wrong answer: " + wrong.what.substr(0, 200), false);
    } catch (const std::exception& e) {
        context.stats.Problem(what + ": " + e.what(), false);
    }
}

} // namespace soak
