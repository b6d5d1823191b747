#pragma once

// A glowing disc that one finger drags and that drifts on with inertia after the finger lifts.
// The spot is the event sink of its own manipulation processor (which follows the finger) and
// inertia processor (which continues the motion after release); both move the spot through
// ManipulationDelta.
//
// The spot is reference-counted: each event connection holds a reference, and so does whoever
// keeps the spot (the form's list). Disconnect ends both connections; destroying the spot releases
// its processors.

#include "platform/com/RefPtr.h"
#include "platform/com/TRefCounted.h"
#include "platform/ui/canvas/TColor.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"
#include "platform/ui/types/Types.h"
#include "touch/ManipulationInterfaces.h"
#include "touch/TouchInput.h"

#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace glowtouch {

class TGlowSpot final : public touch::TRefCounted<touch::_IManipulationEvents> {
public:
    // A new spot whose inertia stays within the parent's present size (in its device pixels) less a
    // 200-pixel border.
    // Raises the processors' ECOMError when one cannot be created; then no spot is made.
    static touch::RefPtr<TGlowSpot> Create(const QWidget* parent);

    // The glow colour of a spot made with this seed: red from 0..254, green and blue from 0..255.
    static ui::TColor RandomColor(std::uint64_t seed);

    void ProcessTouch(const touch::TOUCHINPUT& input, ui::TPoint point);
    // The finger holding the spot lifted where the spot does not see it (over a button). Its
    // contact ends where the spot last saw it, so nothing moves and no glide starts, and the spot
    // keeps the id: a later finger with that id starts a contact of its own, right where it lands.
    void EndContact(std::uint32_t id);
    void ProcessInertia();
    void Paint(ui::TDirect2DCanvas& canvas) const;
    // Where Paint draws, texts measured in the canvas's font at the size Paint sets (which it sets
    // too); empty while the spot is hidden.
    QRect PaintedRect(ui::TDirect2DCanvas& canvas) const;
    void Disconnect();

    // True while no glide is running: from creation, and from the end of each glide.
    bool Completed() const { return FCompleted; }

    void ManipulationStarted(float x, float y) override;
    void ManipulationDelta(float x, float y, float translationDeltaX, float translationDeltaY,
        float scaleDelta, float expansionDelta, float rotationDelta, float cumulativeTranslationX,
        float cumulativeTranslationY, float cumulativeScale, float cumulativeExpansion,
        float cumulativeRotation) override;
    void ManipulationCompleted(float x, float y, float cumulativeTranslationX, float cumulativeTranslationY,
        float cumulativeScale, float cumulativeExpansion, float cumulativeRotation) override;

private:
    touch::RefPtr<touch::IInertiaProcessor> FInertia;
    touch::RefPtr<touch::IManipulationProcessor> FManipulator;
    std::int32_t FInertiaCookie = 0;
    std::int32_t FManipulatorCookie = 0;
    bool FCompleted = true;
    // Where the last record the spot processed put its finger's contact.
    ui::TPoint FContactPoint {};

public:
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Radius = 80;
    long double Alpha = 1.0L;
    bool FadeIn = false;
    QString Caption;
    bool Visible = false;
    std::int32_t ID = -1;
    ui::TColor Color = 0;

private:
    TGlowSpot() = default;
    void Connect(const QWidget* parent);
};

} // namespace glowtouch
