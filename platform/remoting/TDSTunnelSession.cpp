#include "platform/remoting/TDSTunnelSession.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSByteBudget.h"

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <thread>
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

constexpr std::chrono::microseconds SpinTime { 50 };

void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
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
    const TSecret& secret, std::chrono::milliseconds pollTimeout, TDSByteBudget& budget)
    : FSecret(secret)
    , FPollTimeout(pollTimeout)
    , FBudget(budget)
{ }

TDSTunnelSession::~TDSTunnelSession()
{
    Keep(std::nullopt);
}

// A large kept answer counts against the server's budget for as long as it is kept, as a large
// answer on its way does: sessions that keep their last results cannot hold memory without bound,
// and the memory goes back to the system once the last of them is dropped.
void TDSTunnelSession::Keep(std::optional<std::string> frame)
{
    const auto dropped = std::exchange(FKeptBytes, 0);
    FAnswer = std::move(frame);
    if (dropped > 0)
        FBudget.Give(dropped);
    if (FAnswer && FAnswer->size() > TDSByteBudget::SmallFrameSize) {
        FKeptBytes = FAnswer->size();
        FBudget.Take(FKeptBytes);
    }
}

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
    bool arrived = false;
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
                Keep(std::nullopt);
                FInbox = std::move(body);
                FFrameHere.store(true, std::memory_order_release);
                arrived = true;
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
    // The runner, woken after the lock is let go, need not wait for it at once.
    if (arrived)
        FArrived.notify_one();
    out.Send();
}

// The step waits for the answer to FLast, for the poll's time at most. One waiting before it (a
// client that gave up on it and asked again, perhaps on another connection) is let go at once.
void TDSTunnelSession::Park(TDSTunnelResponder responder, TOut& out)
{
    if (FWaiting)
        out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::NoFrame(FLast));
    FWaiting = std::move(responder);
    FWaitingUntil = TClock::now() + FPollTimeout;
}

void TDSTunnelSession::Sweep(TClock::time_point now)
{
    TOut out;
    {
        std::lock_guard lock(FLock);
        if (!FWaiting || now < FWaitingUntil)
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
        Keep(frame);
        if (FWaiting)
            out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::Frame(FLast, frame));
        if (last)
            EndLocked(out);
    }
    out.Send();
}

std::optional<std::string> TDSTunnelSession::TakeFrame(std::chrono::milliseconds wait)
{
    // The next frame of a busy client (a call-back's answer, the next call) comes within tens of
    // microseconds, from the host's thread: a moment's spin catches it without the sleep and wake-up
    // that would otherwise cost more than the whole exchange. An idle client costs the moment once.
    const auto spinUntil = TClock::now() + SpinTime;
    while (!FFrameHere.load(std::memory_order_acquire) && TClock::now() < spinUntil)
        Relax();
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
    FFrameHere.store(false, std::memory_order_relaxed);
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
    Keep(std::nullopt);
    FArrived.notify_all();
    if (FWaiting)
        out.Add(std::exchange(FWaiting, nullptr), TDSTunnelAnswer::NoFrame(FLast));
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
