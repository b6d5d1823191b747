/*
 * Each callback of the event interface is turned into one TEvent, appended to a list and then
 * passed to an optional handler. Tests read the list afterwards, or use the handler to act in the
 * middle of an event. The hand-moved clock makes timed glides repeatable.
 */
#pragma once

// A sink that writes down every event it receives, for the processor tests.

#include "platform/com/TRefCounted.h"
#include "touch/ManipulationInterfaces.h"

#include <functional>
#include <vector>

namespace touch::test {

struct TEvent {
    enum Kind { Started, Delta, Completed } Type;
    float X, Y;
    // The defaults mean no change, which is 1 for scales and 0 for the rest, so a Started event
    // needs to give only its kind and position.
    float TranslationDeltaX = 0, TranslationDeltaY = 0, ScaleDelta = 1, ExpansionDelta = 0, RotationDelta = 0;
    float CumulativeTranslationX = 0, CumulativeTranslationY = 0, CumulativeScale = 1,
          CumulativeExpansion = 0, CumulativeRotation = 0;
};

class TRecordingSink : public TRefCounted<_IManipulationEvents> {
public:
    static RefPtr<TRecordingSink> Create() { return RefPtr(new TRecordingSink); }

    void ManipulationStarted(float x, float y) override { Record({ TEvent::Started, x, y }); }

    void ManipulationDelta(float x, float y, float tdx, float tdy, float sd, float ed, float rd, float ctx,
        float cty, float cs, float ce, float cr) override
    {
        Record({ TEvent::Delta, x, y, tdx, tdy, sd, ed, rd, ctx, cty, cs, ce, cr });
    }

    void ManipulationCompleted(float x, float y, float ctx, float cty, float cs, float ce, float cr) override
    {
        // Completion reports totals only; the five values after the position are neutral deltas.
        Record({ TEvent::Completed, x, y, 0, 0, 1, 0, 0, ctx, cty, cs, ce, cr });
    }

    std::vector<TEvent> Events;
    std::function<void(const TEvent&)> OnEvent;

    std::vector<TEvent> OfKind(TEvent::Kind kind) const
    {
        std::vector<TEvent> result;
        for (const auto& e : Events)
            if (e.Type == kind)
                result.push_back(e);
        return result;
    }

private:
    void Record(const TEvent& e)
    {
        // Recording comes first, so a handler already finds the event in Events.
        Events.push_back(e);
        if (OnEvent)
            OnEvent(e);
    }
};

// A clock the test moves by hand, in milliseconds.
struct TManualClock {
    double Now = 1000.0;
    TClock Clock()
    {
        // The returned clock points at this object, which must stay in place and outlive whatever
        // uses the clock.
        return [this] { return Now; };
    }
};

} // namespace touch::test
