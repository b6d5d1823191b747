#pragma once

// One picture of the stack. It places its bitmap on the panel through a 3 x 2 transform, draws it
// with a drop shadow, answers hit tests against the placed rectangle, and is moved, scaled and
// turned by the events of its own manipulation processor. When the last finger lifts it hands the
// motion on to its inertia processor and steps that from a 10 ms timer until the glide dies out.
//
// The item reads no touch input itself: the form gives it records through DoTouch, and the form's
// OnTouch handler feeds the item's manipulation processor, whose events come back here
// synchronously.

#include "picstack/Events.h"
#include "platform/ui/canvas/ID2D1SolidColorBrush.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"
#include "platform/ui/d2d/D2DTypes.h"
#include "platform/ui/d2d/TRectangleGeometry.h"
#include "platform/ui/d2ddraw/ID2D1Bitmap.h"
#include "platform/ui/d2ddraw/ID2D1DrawingStateBlock.h"
#include "touch/ManipulationInterfaces.h"

#include <QObject>
#include <QString>
#include <memory>

class QTimer;
class QWidget;

namespace picstack {

// Fills every item's shadow; the form makes it with its device resources. Empty until then.
extern std::shared_ptr<ui::ID2D1SolidColorBrush> ShadowBrush;

class TD2DDrawItem : public QObject, public touch::_IManipulationEvents {
public:
    // The owner frees the item. The glide is kept inside the owner's client area, so the owner is a
    // control. Raises touch::ECOMError if a processor cannot be made.
    explicit TD2DDrawItem(QWidget* AOwner);
    ~TD2DDrawItem() override;

    // Writing copies the matrix and nothing else: no event.
    const ui::D2D_MATRIX_3X2_F& Transform() const { return FTransform; }
    void SetTransform(const ui::D2D_MATRIX_3X2_F& value) { FTransform = value; }

    // The rectangle (0, 0, Width, Height) in item coordinates; null until a bitmap is set.
    const ui::TRectangleGeometry* Geometry() const { return FGeometry.get(); }

    const std::shared_ptr<ui::ID2D1Bitmap>& Bitmap() const { return FBitmap; }
    // Takes the bitmap's size and a new geometry; keeps the transform.
    void SetBitmap(std::shared_ptr<ui::ID2D1Bitmap> value);

    float Width() const { return FWidth; }
    float Height() const { return FHeight; }

    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& value) { FCaption = value; }

    const TTouchEvent& OnTouch() const { return FOnTouch; }
    void SetOnTouch(TTouchEvent value) { FOnTouch = std::move(value); }
    const TNotifyEvent& OnTransformed() const { return FOnTransformed; }
    void SetOnTransformed(TNotifyEvent value) { FOnTransformed = std::move(value); }

    // Writing replaces the reference only; the replacement's events are not connected.
    const touch::RefPtr<touch::IManipulationProcessor>& Manipulator() const { return FManipulator; }
    void SetManipulator(touch::RefPtr<touch::IManipulationProcessor> value)
    {
        FManipulator = std::move(value);
    }

    // True while the inertia processor moves the item. Writing stores the flag only.
    bool ManipulationExtrapolating() const { return FManipulationExtrapolating; }
    void SetManipulationExtrapolating(bool value) { FManipulationExtrapolating = value; }

    // Point in panel coordinates. Only the picture counts, not its shadow; a point that misses the
    // placed rectangle by up to one unit still hits.
    bool HitTest(ui::D2D_POINT_2F Point) const;

    // Raises OnTouch with this one record.
    void DoTouch(touch::TOUCHINPUT TouchPoint);

    // Draws inside the canvas's open drawing, leaving its transform as it was.
    void Draw(ui::TDirect2DCanvas& Canvas);

    // _IManipulationEvents, raised by both processors.
    void ManipulationStarted(float x, float y) override;
    void ManipulationDelta(float x, float y, float translationDeltaX, float translationDeltaY,
        float scaleDelta, float expansionDelta, float rotationDelta, float cumulativeTranslationX,
        float cumulativeTranslationY, float cumulativeScale, float cumulativeExpansion,
        float cumulativeRotation) override;
    void ManipulationCompleted(float x, float y, float cumulativeTranslationX, float cumulativeTranslationY,
        float cumulativeScale, float cumulativeExpansion, float cumulativeRotation) override;

    // The owner governs the item's life, not the processors' references.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }

private:
    void InertiaTick();

    std::unique_ptr<ui::TRectangleGeometry> FGeometry;
    ui::D2D_MATRIX_3X2_F FTransform;
    ui::ID2D1DrawingStateBlock FDrawingStateBlock;
    float FWidth = 0;
    float FHeight = 0;
    TTouchEvent FOnTouch;
    touch::RefPtr<touch::IManipulationProcessor> FManipulator;
    touch::RefPtr<touch::IInertiaProcessor> FInertiaProcessor;
    QString FCaption;
    std::shared_ptr<ui::ID2D1Bitmap> FBitmap;
    bool FManipulationExtrapolating = false;
    TNotifyEvent FOnTransformed;
    QTimer* FTimer; // owned by the item as its child
};

} // namespace picstack
