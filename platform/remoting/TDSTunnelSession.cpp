#include "platform/remoting/TDSTunnelSession.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <utility>
#include <vector>

namespace remoting {

namespace {

// Why a body is not exactly one frame, or nothing when it is.
std::optional<std::string> NotOneFrame(std::string_view body)
{
    if (body.empty())
        return "A step with a new sequence number must carry a frame";
    if (body.size() < protocol::LengthSize)
        return "The body of a step must be one whole frame: " + std::to_string(body.size())
            + " bytes hold no length field";
    std::size_t length = 0;
    for (std::size_t i = 0; i < protocol::LengthSize; ++i)
        length = length << 8 | static_cast<unsigned char>(body[i]);
    const auto follow = body.size() - protocol::LengthSize;
    if (length == follow)
        return std::nullopt;
    return "The body of a step must be one whole frame: its length field says " + std::to_string(length)
        + " bytes follow, but " + std::to_string(follow) + " do";
}

} // namespace

struct TDSTunnelSession::TOut {
    std::vector<std::pair<TDSTunnelResponder, TDSTunnelAnswer>> answers;

    void Add(TDSTunnelResponder responder, TDSTunnelAnswer answer)
    {
        answers.emplace_back(std::move(responder), std::move(answer));
    }
    // Outside the lock: a host may answer on this very thread, and write to its socket as it does.
    void Send() noexcept
    {
        for (auto& [responder, answer] : answers) {
            try {
                responder(std::move(answer));
            } catch (...) {
                // The host could not take the answer (out of memory): its request ends unanswered,
                // which the host itself reports; the session goes on.
            }
        }
    }
};

TDSTunnelSession::TDSTunnelSession(
    const TSecret& secret, boost::asio::io_context& timers, std::chrono::milliseconds pollTimeout)
    : FSecret(secret)
    , FPollTimeout(pollTimeout)
    , FPoll(timers)
{ }

bool TDSTunnelSession::Matches(const TSecret& secret) const noexcept
{
    // Every byte is looked at whatever the first difference, so that the time of a refusal tells
    // a guesser nothing about how much of a secret was right.
    unsigned char differ = 0;
    for (std::size_t i = 0; i < FSecret.size(); ++i)
        differ |= static_cast<unsigned char>(FSecret[i] ^ secret[i]);
    return differ == 0;
}

std::uint64_t TDSTunnelSession::Expected() const
{
    return FLast == 0 || FAnswer ? FLast + 1 : FLast;
}

void TDSTunnelSession::Step(
    std::optional<std::uint64_t> sequence, std::string body, TDSTunnelResponder responder)
{
    TOut out;
    {
        std::lock_guard lock(FLock);
        if (FEnded) {
            out.Add(std::move(responder), TDSTunnelAnswer::Error(404, "No such tunnel session"));
        } else if (!sequence) {
            out.Add(std::move(responder),
                TDSTunnelAnswer::Error(409,
                    "The request has no sequence number: the session expects " + std::to_string(Expected())));
        } else if (*sequence == FLast + 1 && (FLast == 0 || FAnswer)) {
            if (auto why = NotOneFrame(body)) {
                out.Add(std::move(responder), TDSTunnelAnswer::Error(400, *why));
            } else {
                FLast = *sequence;
                FAnswer.reset();
                FInbox = std::move(body);
                FArrived.notify_one();
                Wake({});
                Park(std::move(responder), out);
            }
        } else if (*sequence == FLast && FLast > 0) {
            // Asked again: nothing runs again, whatever the body holds.
            if (FAnswer)
                out.Add(std::move(responder), TDSTunnelAnswer::Frame(FLast, *FAnswer));
            else
                Park(std::move(responder), out);
        } else {
            out.Add(std::move(responder),
                TDSTunnelAnswer::Error(409,
                    "Sequence number " + std::to_string(*sequence) + " is out of order: the session expects "
                        + std::to_string(Expected())));
        }
    }
    out.Send();
}

// The step waits for the answer to FLast, for the poll's time at most. One waiting before it (a
// client that gave up on it and asked again, perhaps on another connection) is let go at once.
void TDSTunnelSession::Park(TDSTunnelResponder responder, TOut& out)
{
    if (FWaiting)
        out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::NoFrame(FLast));
    FWaiting = std::move(responder);
    const auto ticket = ++FTicket;
    FPoll.expires_after(FPollTimeout);
    FPoll.async_wait([weak = weak_from_this(), ticket](const boost::system::error_code& ec) {
        if (ec)
            return;
        if (auto self = weak.lock())
            self->PollRanOut(ticket);
    });
}

void TDSTunnelSession::PollRanOut(unsigned ticket)
{
    TOut out;
    {
        std::lock_guard lock(FLock);
        if (ticket != FTicket || !FWaiting)
            return;
        out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::NoFrame(FLast));
    }
    out.Send();
}

void TDSTunnelSession::PutFrame(const std::string& frame, bool last)
{
    TOut out;
    {
        std::lock_guard lock(FLock);
        if (FEnded)
            return;
        FAnswer = frame;
        if (FWaiting) {
            ++FTicket;
            FPoll.cancel();
            out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::Frame(FLast, frame));
        }
        if (last)
            EndLocked(out);
    }
    out.Send();
}

std::optional<std::string> TDSTunnelSession::TakeFrame(std::chrono::milliseconds wait)
{
    std::unique_lock lock(FLock);
    const auto here = [this] { return FInbox || FEnded; };
    if (wait.count() > 0)
        FArrived.wait_for(lock, wait, here);
    else
        FArrived.wait(lock, here);
    if (FEnded)
        throw EConnectionLost("The tunnel session has ended");
    if (!FInbox)
        return std::nullopt;
    auto frame = std::move(*FInbox);
    FInbox.reset();
    return frame;
}

void TDSTunnelSession::WaitForFrame(boost::asio::io_context& loop, TReady ready)
{
    std::lock_guard lock(FLock);
    FReady = std::move(ready);
    FReadyLoop = &loop;
    if (FEnded)
        Wake(boost::asio::error::operation_aborted);
    else if (FInbox)
        Wake({});
}

void TDSTunnelSession::CancelWait() noexcept
{
    std::lock_guard lock(FLock);
    Wake(boost::asio::error::operation_aborted);
}

// Under the lock: the idle runner's wait ends, on its loop.
void TDSTunnelSession::Wake(const boost::system::error_code& ec)
{
    if (!FReady)
        return;
    boost::asio::post(*FReadyLoop, [ready = std::exchange(FReady, nullptr), ec] { ready(ec); });
}

void TDSTunnelSession::EndLocked(TOut& out)
{
    FEnded = true;
    FInbox.reset();
    FAnswer.reset();
    FArrived.notify_all();
    if (FWaiting) {
        ++FTicket;
        FPoll.cancel();
        out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::NoFrame(FLast));
    }
    Wake(boost::asio::error::operation_aborted);
}

void TDSTunnelSession::End() noexcept
{
    TOut out;
    {
        std::lock_guard lock(FLock);
        EndLocked(out);
    }
    out.Send();
}

bool TDSTunnelSession::Ended() const
{
    std::lock_guard lock(FLock);
    return FEnded;
}

void TDSTunnelSession::Close() noexcept
{
    std::function<void()> onClose;
    {
        TOut out;
        {
            std::lock_guard lock(FLock);
            EndLocked(out);
            onClose = std::exchange(FOnClose, nullptr);
        }
        out.Send();
    }
    if (onClose)
        onClose();
}

} // namespace remoting
