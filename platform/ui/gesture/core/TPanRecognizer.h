#pragma once

#include "platform/ui/gesture/core/Gestures.h"
#include "platform/ui/gesture/core/TPanInertia.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace ui {

// Turns the contacts of one finger (or a mouse with its left button down) on a control into the
// pan gesture events the control's Touch settings ask for. Plain C++: the widget feeds it points
// in its client coordinates with their timestamps, and drives Tick() from a timer while a glide
// runs.
//
// A contact becomes a pan once it has moved Threshold pixels along an allowed rail. Then the begin
// event goes out at the point where the finger came down, followed at once by an event at the
// finger's place, so the content keeps to the finger from its first pixel. On the lift the pan
// glides on with inertia (if asked for) until the end event.
class TPanRecognizer {
public:
    using TGestureHandler = std::function<void(const TGestureEventInfo& info)>;

    static constexpr int DefaultThreshold = 10;
    // Only the last stretch of motion before the lift sets the glide's velocity.
    static constexpr std::uint64_t VelocityWindowMs = 100;
    static constexpr double MaxVelocity = 5.0; // pixels per millisecond

    explicit TPanRecognizer(int threshold = DefaultThreshold)
        : FThreshold(threshold)
    { }

    TTouchManager Touch;

    void SetOnGesture(TGestureHandler handler) { FOnGesture = std::move(handler); }

    // Each returns whether the control takes the contact; a contact it does not take belongs to
    // whoever is behind it. A contact that moves along a rail the control does not pan on is left
    // to the parent with igoParentPassthrough, and held otherwise.
    bool Press(TPoint at, std::uint64_t timeMs);
    bool Move(TPoint at, std::uint64_t timeMs);
    bool Release(TPoint at, std::uint64_t timeMs);
    // The contact was taken away (a second finger, a cancelled sequence): a pan ends where it is.
    void Cancel();

    bool Gliding() const { return FInertia.Active(); }
    // One step of the glide: an inertia event, or the end event once the glide has come to rest.
    void Tick();

private:
    enum class TState { Idle, Pending, Panning, Rejected };
    struct TSample {
        TPoint At;
        std::uint64_t TimeMs;
    };

    bool PanEnabled() const { return Touch.InteractiveGestures.Contains(igPan); }
    bool Allowed(TInteractiveGestureOption rail) const
    {
        return Touch.InteractiveGestureOptions.Contains(rail);
    }
    void Recognize(TPoint at);
    void Record(TPoint at, std::uint64_t timeMs);
    void StartGlide();
    void EndGlide();
    void Deliver(TInteractiveGestureFlags flags, TPoint location);

    int FThreshold;
    TState FState = TState::Idle;
    TPoint FPressedAt;
    TPoint FLast;
    std::deque<TSample> FSamples;
    TPanInertia FInertia;
    TGestureHandler FOnGesture;
};

} // namespace ui
