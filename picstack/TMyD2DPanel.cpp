/*
 * Turns the widget's Qt events into canvas upkeep, painting, and touch and mouse callbacks.
 * Control enters at event(), which looks for a touch message first and then switches on the Qt
 * event type. The first show, or an earlier call of HandleNeeded, builds the canvas; until then
 * painting and resizing do nothing. Callbacks run synchronously inside the event, and one that is
 * not set is skipped.
 */
#include "picstack/TMyD2DPanel.h"

#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"
#include "platform/ui/canvas/TDrawScope.h"
#include "touch/TTouchMessage.h"
#include "touch/TouchWindow.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <vector>

namespace picstack {

namespace {

TMouseButton MouseButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

TShiftState ShiftState(const QMouseEvent& event)
{
    TShiftState shift;
    const Qt::KeyboardModifiers keys = event.modifiers();
    // On a release Qt has already taken the released button out of buttons(), so an up event's
    // shift state lacks the button that MouseButton reports; on a press it is included.
    const Qt::MouseButtons buttons = event.buttons();
    shift.setFlag(ssShift, keys.testFlag(Qt::ShiftModifier));
    shift.setFlag(ssAlt, keys.testFlag(Qt::AltModifier));
    shift.setFlag(ssCtrl, keys.testFlag(Qt::ControlModifier));
    shift.setFlag(ssLeft, buttons.testFlag(Qt::LeftButton));
    shift.setFlag(ssRight, buttons.testFlag(Qt::RightButton));
    shift.setFlag(ssMiddle, buttons.testFlag(Qt::MiddleButton));
    shift.setFlag(ssDouble, event.type() == QEvent::MouseButtonDblClick);
    return shift;
}

} // namespace

TMyD2DPanel::TMyD2DPanel(QWidget* AOwner)
    : QWidget(AOwner)
{
    // What the client area shows is exactly what OnPaint draws: no background is erased first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // A panel hears every mouse move, not only those with a button held.
    setMouseTracking(true);
}

TMyD2DPanel::~TMyD2DPanel()
{
    // reset() clears the field before the canvas goes; the items go with the QObject children after.
    FCanvas.reset();
}

void TMyD2DPanel::HandleNeeded()
{
    if (!FCanvas)
        CreateWnd();
}

void TMyD2DPanel::CreateWnd()
{
    // The field must be set before the callback runs: the handler reaches the render target
    // through Canvas(), which would still be null.
    FCanvas = std::make_unique<ui::TDirect2DCanvas>(this);
    touch::RegisterTouchWindow(this, 0);
    if (FOnCreateDeviceResources)
        FOnCreateDeviceResources(this);
}

bool TMyD2DPanel::event(QEvent* event)
{
    if (auto* message = touch::TTouchMessage::From(event)) {
        WMTouch(*message);
        return true;
    }
    // Paint, resize and mouse cases return true without calling QWidget::event, so paintEvent,
    // resizeEvent and the mouse handlers of a subclass are not called. Show breaks out instead and
    // still gets Qt's own handling.
    switch (event->type()) {
    case QEvent::Show:
        HandleNeeded();
        break;
    case QEvent::Paint:
        WMPaint();
        return true;
    case QEvent::Resize:
        WMSize(static_cast<QResizeEvent*>(event)->size());
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        MouseMessage(*static_cast<QMouseEvent*>(event));
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void TMyD2DPanel::WMPaint()
{
    if (!FCanvas)
        return;
    ui::TDrawScope drawing(*FCanvas);
    if (FOnPaint)
        FOnPaint(this);
}

void TMyD2DPanel::WMSize(QSize size)
{
    if (!FCanvas)
        return;
    if (auto* target = dynamic_cast<ui::ID2D1HwndRenderTarget*>(FCanvas->RenderTarget()))
        target->Resize(ui::D2D1SizeU(std::uint32_t(size.width()), std::uint32_t(size.height())));
}

void TMyD2DPanel::WMTouch(touch::TTouchMessage& message)
{
    // Starts false, so that without a handler, or with one that leaves the flag alone, the handle
    // is not closed here.
    bool handled = false;
    std::vector<touch::TOUCHINPUT> inputs(message.InputCount(), touch::TOUCHINPUT {});
    touch::GetTouchInputInfo(
        message.InputHandle(), message.InputCount(), inputs.data(), sizeof(touch::TOUCHINPUT));
    if (FOnTouch)
        FOnTouch(this, inputs, handled);
    // Left open, the handle goes to default processing, which closes it.
    if (handled)
        touch::CloseTouchInputHandle(message.InputHandle());
}

void TMyD2DPanel::MouseMessage(QMouseEvent& event)
{
    // Both fields are set before the callbacks, which may read them, and keep their values until
    // the next mouse event. Qt's time stamp has 64 bits; the cast keeps the lower 32, so it wraps
    // after about 49.7 days.
    FMessageFromTouch = event.source() != Qt::MouseEventNotSynthesized;
    FMessageTime = std::uint32_t(event.timestamp());
    const QPoint at = event.position().toPoint();
    const TShiftState shift = ShiftState(event);
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so OnMouseDown runs for both clicks,
    // the second time with ssDouble set.
    case QEvent::MouseButtonDblClick:
        if (FOnMouseDown)
            FOnMouseDown(this, MouseButton(event.button()), shift, at.x(), at.y());
        break;
    case QEvent::MouseMove:
        if (FOnMouseMove)
            FOnMouseMove(this, shift, at.x(), at.y());
        break;
    default:
        if (FOnMouseUp)
            FOnMouseUp(this, MouseButton(event.button()), shift, at.x(), at.y());
        break;
    }
}

} // namespace picstack
