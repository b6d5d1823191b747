#include "picstack/TD2DDrawItem.h"

#include "platform/com/ComObject.h"
#include "platform/com/TConnectionPoint.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/d2d/D2DMatrix.h"
#include "platform/ui/d2ddraw/D2DDrawing.h"

#include <QTimer>
#include <QWidget>
#include <array>

namespace picstack {

std::shared_ptr<ui::ID2D1SolidColorBrush> ShadowBrush;

namespace {

constexpr float ShadowOffset = 10;
constexpr float HitTolerance = 1.0f;
constexpr float RadiansToDegrees = 57.29577951308232f;
constexpr float Deceleration = 0.001f;
constexpr float AngularDeceleration = 0.00001f;
constexpr float ElasticMargin = 200;

} // namespace

TD2DDrawItem::TD2DDrawItem(QWidget* AOwner)
    : QObject(AOwner)
    , FTimer(new QTimer(this))
{
    FTimer->setInterval(10);
    QObject::connect(FTimer, &QTimer::timeout, this, ui::Guard([this] { InertiaTick(); }));

    FManipulator = touch::CreateComObject<touch::IManipulationProcessor>(touch::CLSID_ManipulationProcessor);
    FInertiaProcessor = touch::CreateComObject<touch::IInertiaProcessor>(touch::CLSID_InertiaProcessor);
    // One sink for both: every handler below runs for events of either processor. The connections
    // last as long as the processors, which the item releases when it goes.
    touch::ConnectEvents(FManipulator.get(), static_cast<touch::_IManipulationEvents*>(this));
    touch::ConnectEvents(FInertiaProcessor.get(), static_cast<touch::_IManipulationEvents*>(this));
}

TD2DDrawItem::~TD2DDrawItem()
{
    // The processors hold the item as their sink: let them go while the item is still whole.
    FManipulator = {};
    FInertiaProcessor = {};
}

void TD2DDrawItem::SetBitmap(std::shared_ptr<ui::ID2D1Bitmap> value)
{
    FBitmap = std::move(value);
    const ui::D2D1_SIZE_F size = FBitmap ? FBitmap->GetSize() : ui::D2D1_SIZE_F {};
    FWidth = size.width;
    FHeight = size.height;
    FGeometry = std::make_unique<ui::TRectangleGeometry>(ui::D2D_RECT_F { 0, 0, FWidth, FHeight });
}

bool TD2DDrawItem::HitTest(ui::D2D_POINT_2F Point) const
{
    return FGeometry && FGeometry->FillContainsPoint(Point, FTransform, HitTolerance);
}

void TD2DDrawItem::DoTouch(touch::TOUCHINPUT TouchPoint)
{
    if (!FOnTouch)
        return;
    bool handled = false;
    FOnTouch(this, TTouchPoints(&TouchPoint, 1), handled);
}

void TD2DDrawItem::Draw(ui::TDirect2DCanvas& Canvas)
{
    if (!FBitmap)
        return;
    ui::ID2D1RenderTarget& target = *Canvas.RenderTarget();
    ui::SaveDrawingState(target, FDrawingStateBlock);
    // The offset acts after the item's transform, on the panel: the shadow turns and scales with
    // the picture but always lies down and to the right of it.
    ui::SetTransform(target, FTransform * ui::TranslationMatrix(ShadowOffset, ShadowOffset));
    if (ShadowBrush)
        ui::FillRectangle(target, { 0, 0, FWidth, FHeight }, *ShadowBrush);
    ui::SetTransform(target, FTransform);
    ui::DrawBitmap(target, *FBitmap, nullptr, 1.0f, ui::D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    ui::RestoreDrawingState(target, FDrawingStateBlock);
}

void TD2DDrawItem::ManipulationStarted(float, float)
{
    // A finger on a gliding picture stops it where it is.
    FManipulationExtrapolating = false;
    FTimer->stop();
}

void TD2DDrawItem::ManipulationDelta(float x, float y, float translationDeltaX, float translationDeltaY,
    float scaleDelta, float, float rotationDelta, float, float, float, float, float)
{
    // In panel space: move by the translation, then scale and turn about the manipulation origin.
    const ui::D2D_POINT_2F origin { x, y };
    FTransform = FTransform * ui::TranslationMatrix(translationDeltaX, translationDeltaY)
        * ui::ScaleMatrix(scaleDelta, scaleDelta, origin)
        * ui::RotationMatrix(rotationDelta * RadiansToDegrees, origin);
    if (FOnTransformed)
        FOnTransformed(this);
}

void TD2DDrawItem::ManipulationCompleted(float x, float y, float, float, float, float, float)
{
    // The inertia processor's own completion arrives here too, while the glide is still flagged.
    if (FManipulationExtrapolating)
        return;
    FInertiaProcessor->put_DesiredDeceleration(Deceleration);
    FInertiaProcessor->put_DesiredAngularDeceleration(AngularDeceleration);
    FInertiaProcessor->put_InitialVelocityX(FManipulator->GetVelocityX());
    FInertiaProcessor->put_InitialVelocityY(FManipulator->GetVelocityY());
    FInertiaProcessor->put_InitialAngularVelocity(FManipulator->GetAngularVelocity());

    // The origin may travel just so far that the picture's bounding box touches the panel's edges.
    const ui::D2D_RECT_F bounds
        = FGeometry ? FGeometry->GetBounds(FTransform) : ui::D2D_RECT_F { x, y, x, y };
    const auto* owner = static_cast<QWidget*>(parent());
    const float width = float(owner->width());
    const float height = float(owner->height());
    FInertiaProcessor->put_BoundaryLeft(x - bounds.left);
    FInertiaProcessor->put_BoundaryTop(y - bounds.top);
    FInertiaProcessor->put_BoundaryRight(width - (bounds.right - x));
    FInertiaProcessor->put_BoundaryBottom(height - (bounds.bottom - y));
    FInertiaProcessor->put_ElasticMarginLeft(ElasticMargin);
    FInertiaProcessor->put_ElasticMarginTop(ElasticMargin);
    FInertiaProcessor->put_ElasticMarginRight(ElasticMargin);
    FInertiaProcessor->put_ElasticMarginBottom(ElasticMargin);

    FInertiaProcessor->put_InitialOriginX(x);
    FInertiaProcessor->put_InitialOriginY(y);
    FManipulationExtrapolating = true;
    FTimer->start();
}

void TD2DDrawItem::InertiaTick()
{
    bool completed = false;
    FInertiaProcessor->Process(completed);
    if (completed) {
        FTimer->stop();
        FManipulationExtrapolating = false;
    }
}

} // namespace picstack
