#pragma once

#include "platform/remoting/TDSTunnelAnswer.h"

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace remoting {

class TDSByteBudget;

// One session of the HTTP tunnel, between the steps that hosts hand in and the session runner that
// serves it (through TDSTunnelChannel): it keeps the sequence rule, the frame that answers the last
// number, the step that waits for it (the long poll, with its timer) and the client frame the runner
// has not taken yet. The protocol is lockstep, so there is at most one of each. Thread-safe: steps
// come on the hosts' threads, frames go out on a call thread, polls run out on the tunnel's sweep.
class TDSTunnelSession : public std::enable_shared_from_this<TDSTunnelSession> {
public:
    using TSecret = std::array<unsigned char, 16>;
    using TReady = std::function<void(const boost::system::error_code&)>;

    using TClock = std::chrono::steady_clock;

    // Large answers kept for a step asked again count against `budget`, which outlives the session.
    TDSTunnelSession(const TSecret& secret, std::chrono::milliseconds pollTimeout, TDSByteBudget& budget);
    ~TDSTunnelSession();
    TDSTunnelSession(const TDSTunnelSession&) = delete;
    TDSTunnelSession& operator=(const TDSTunnelSession&) = delete;

    // Whether the secret is this session's, in a time that does not depend on where they differ.
    bool Matches(const TSecret& secret) const noexcept;
    // The user who opened it; set before the session is shared, read only from then on.
    void SetOwner(std::string user) { FOwner = std::move(user); }
    bool OwnedBy(std::string_view user) const noexcept { return FOwner == user; }

    // A step: the number of its Remoting-Sequence (none if missing or malformed) and its body. A new
    // number hands the frame to the runner; the last number again is answered with the frame kept for
    // it, or waits for it; anything else is refused with 409, the session unchanged.
    void Step(std::optional<std::uint64_t> sequence, std::string body, TDSTunnelResponder responder);
    // Ends the session: a step waiting on it is answered 204, later ones 404, and the runner is woken
    // to end too. `onEnd` is not called: whoever ends it knows.
    void End() noexcept;
    bool Ended() const;
    // The long poll: a step that has waited PollTimeout by `now` is answered with no frame. Called
    // now and then (see TDSTunnel), so that a step whose frame comes in time costs no timer at all.
    void Sweep(TClock::time_point now);
    // Called once when the runner's channel closes (the session is over for good).
    void OnClose(std::function<void()> onClose) { FOnClose = std::move(onClose); }

    // The runner's side (TDSTunnelChannel). The next client frame, whole, within `wait` (zero: for
    // ever); nothing if none came; EConnectionLost once the session ended.
    std::optional<std::string> TakeFrame(std::chrono::milliseconds wait);
    // The server frame that answers the last number: to the waiting step, if there is one, and kept
    // for a step that asks for it again. With `last`, the session ends with this answer.
    void PutFrame(const std::string& frame, bool last);
    // While the runner is idle: `ready` runs on `loop` once a new frame is here, or with an error
    // once the wait is cancelled or the session ended.
    void WaitForFrame(boost::asio::io_context& loop, TReady ready);
    void CancelWait() noexcept;
    // The runner's channel is closed: the session ends, and OnClose is told.
    void Close() noexcept;

private:
    // Answers to hand out once the lock is let go.
    struct TOut;

    std::uint64_t Expected() const;
    void Park(TDSTunnelResponder responder, TOut& out);
    void Keep(std::optional<std::string> frame);
    void EndLocked(TOut& out);
    void Wake(const boost::system::error_code& ec);

    const TSecret FSecret;
    std::string FOwner;
    const std::chrono::milliseconds FPollTimeout;
    mutable std::mutex FLock;
    std::condition_variable FArrived;
    std::uint64_t FLast { 0 }; // the last number accepted
    std::optional<std::string> FAnswer; // the server frame that answers it, once made
    std::size_t FKeptBytes { 0 }; // of FAnswer, taken from the budget
    TDSByteBudget& FBudget;
    std::optional<std::string> FInbox; // the client frame of FLast, not yet taken
    TDSTunnelResponder FWaiting; // the step that waits for FAnswer
    TClock::time_point FWaitingUntil; // when its long poll runs out
    TReady FReady; // the idle runner's wait
    boost::asio::io_context* FReadyLoop { nullptr };
    bool FEnded { false };
    std::atomic<bool> FFrameHere { false }; // FInbox holds a frame: for a moment's spin before a sleep
    std::function<void()> FOnClose;
};

} // namespace remoting
