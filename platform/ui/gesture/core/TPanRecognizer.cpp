/*
 * Follows one contact from press to lift, decides whether it is a pan, and reports the pan and its
 * glide through a single handler. Press opens a pending contact, Move passes it to Recognize until
 * it becomes a pan or is rejected, and Release either starts a glide or ends the pan. Tick then
 * steps the glide until it rests. FLast, set by Deliver, is the last reported place, used to drop
 * repeats and to place the end event.
 */
#include "platform/ui/gesture/core/TPanRecognizer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace ui {

bool TPanRecognizer::Press(TPoint at, std::uint64_t timeMs)
{
    // A running glide gets its end event before anything else, even if panning has been switched
    // off meanwhile.
    if (Gliding())
        EndGlide();
    if (!PanEnabled())
        return false;
    FState = TState::Pending;
    FPressedAt = at;
    FSamples.clear();
    Record(at, timeMs);
    return true;
}

bool TPanRecognizer::Move(TPoint at, std::uint64_t timeMs)
{
    switch (FState) {
    case TState::Idle:
        return false;
    case TState::Rejected:
        return !Allowed(igoParentPassthrough);
    case TState::Pending:
        Record(at, timeMs);
        Recognize(at);
        return FState != TState::Rejected || !Allowed(igoParentPassthrough);
    case TState::Panning:
        // A repeated position raises no event but is still recorded, so a resting finger lowers
        // the glide's velocity.
        Record(at, timeMs);
        if (at != FLast)
            Deliver({}, at);
        return true;
    }
    return false;
}

bool TPanRecognizer::Release(TPoint at, std::uint64_t timeMs)
{
    // The state goes back to Idle before any event is delivered, and so on every return path.
    const TState state = std::exchange(FState, TState::Idle);
    if (state == TState::Rejected)
        return !Allowed(igoParentPassthrough);
    if (state != TState::Panning)
        return state == TState::Pending;
    Record(at, timeMs);
    if (at != FLast)
        Deliver({}, at);
    if (Allowed(igoPanInertia))
        StartGlide();
    if (!Gliding())
        Deliver({ gfEnd }, FLast);
    return true;
}

void TPanRecognizer::Cancel()
{
    if (Gliding())
        EndGlide();
    if (FState == TState::Panning)
        Deliver({ gfEnd }, FLast);
    FState = TState::Idle;
}

void TPanRecognizer::Tick()
{
    if (!Gliding())
        return;
    if (FInertia.Step() == TPoint {})
        Deliver({ gfInertia, gfEnd }, FInertia.Location());
    else
        Deliver({ gfInertia }, FInertia.Location());
}

void TPanRecognizer::Recognize(TPoint at)
{
    const int dx = std::abs(at.X - FPressedAt.X);
    const int dy = std::abs(at.Y - FPressedAt.Y);
    if (std::max(dx, dy) < FThreshold)
        return;
    // A tie counts as sideways: 10 by 10 pixels needs the horizontal rail.
    const bool sideways = dx >= dy;
    if (!Allowed(sideways ? igoPanSingleFingerHorizontal : igoPanSingleFingerVertical)) {
        FState = TState::Rejected;
        return;
    }
    FState = TState::Panning;
    Deliver({ gfBegin }, FPressedAt);
    Deliver({}, at);
}

void TPanRecognizer::Record(TPoint at, std::uint64_t timeMs)
{
    FSamples.push_back({ at, timeMs });
    // The sample just added can never be dropped, so the deque stays non-empty. At time 1550
    // samples before 1450 go, while one at exactly 1450 stays.
    while (FSamples.front().TimeMs + VelocityWindowMs < timeMs)
        FSamples.pop_front();
}

// The velocity over the samples of the last window, held to the allowed rails.
void TPanRecognizer::StartGlide()
{
    const TSample& first = FSamples.front();
    const TSample& last = FSamples.back();
    // A lone sample has no elapsed time to divide by; Release then sends the plain end event.
    if (last.TimeMs <= first.TimeMs)
        return;
    const double elapsed = static_cast<double>(last.TimeMs - first.TimeMs);
    auto velocity = [&](int from, int to, TInteractiveGestureOption rail) {
        if (!Allowed(rail))
            return 0.0;
        return std::clamp((to - from) / elapsed, -MaxVelocity, MaxVelocity);
    };
    FInertia.Start(FLast, velocity(first.At.X, last.At.X, igoPanSingleFingerHorizontal),
        velocity(first.At.Y, last.At.Y, igoPanSingleFingerVertical));
}

void TPanRecognizer::EndGlide()
{
    // Stopped before the event goes out, so a handler that calls Cancel does not end the glide
    // twice.
    FInertia.Stop();
    Deliver({ gfInertia, gfEnd }, FInertia.Location());
}

void TPanRecognizer::Deliver(TInteractiveGestureFlags flags, TPoint location)
{
    FLast = location;
    if (FOnGesture)
        FOnGesture({ igiPan, flags, location });
}

} // namespace ui
