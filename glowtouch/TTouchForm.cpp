#include "glowtouch/TTouchForm.h"

#include "glowtouch/SwitchKeyboardLayout.h"
#include "platform/rtl/FloatControl.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"
#include "platform/ui/canvas/TDrawScope.h"
#include "platform/ui/keyboard/TTouchKeyboard.h"
#include "touch/TouchWindow.h"
#include "ui_TTouchForm.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <type_traits>

namespace glowtouch {
namespace {

// The left mouse button is one more finger; the touch ids of real fingers start at 1.
constexpr std::uint32_t MouseTouchID = 0;

std::uint32_t GetTickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The character a key press types, with Escape as character 27; null for keys that type none.
QChar KeyChar(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return QChar(27);
    return event->text().size() == 1 ? event->text()[0] : QChar();
}

bool IsTouchEvent(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

// The designed places of the controls, and the edit box's font size, in device pixels.
constexpr QRect Edit1Rect { 20, 80, 705, 33 };
constexpr QRect TouchKeyboard1Rect { 20, 119, 705, 251 };
constexpr qreal Edit1FontPoints = 16;
// The font size that every frame leaves the canvas with, and button captions are written in.
constexpr int FrameFontSize = 14;

// The bytes of what an item looks like, to tell whether it has changed since it was last shown.
template<typename... T> QByteArray Look(const T&... values)
{
    QByteArray look;
    auto add = [&look](const auto& value) {
        using V = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<V, QString>) {
            look.append(reinterpret_cast<const char*>(value.utf16()), value.size() * 2);
            look.append('\0');
        } else {
            look.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
    };
    (add(values), ...);
    return look;
}

// As the spots and buttons read a record: a down wins over an up.
bool IsLift(const touch::TOUCHINPUT& input)
{
    return (input.dwFlags & touch::TOUCHEVENTF_UP) && !(input.dwFlags & touch::TOUCHEVENTF_DOWN);
}

} // namespace

TTouchForm::TTouchForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , FUi(std::make_unique<Ui::TTouchForm>())
    , FTimer1(new QTimer(this))
    , FTickCount(GetTickCount)
{
    FUi->setupUi(this);
    // Filled with the work area; the background is never erased, as every frame covers all of it.
    setGeometry(screen()->availableGeometry());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The edit box handles the touches that land on it itself.
    Edit1()->setAttribute(Qt::WA_AcceptTouchEvents);
    Edit1()->installEventFilter(this);
    connect(Edit1(), &QLineEdit::textChanged, this, ui::Guard([this] { Edit1Change(); }));
    FTimer1->setObjectName(QStringLiteral("Timer1"));
    FTimer1->setInterval(10);
    FTimer1->setTimerType(Qt::PreciseTimer);
    connect(FTimer1, &QTimer::timeout, this, ui::Guard([this] { Timer1Timer(); }));
    FTimer1->start();

    PlaceControls();
    FCanvas = std::make_unique<ui::TDirect2DCanvas>(this);
    if (auto* target = dynamic_cast<ui::ID2D1HwndRenderTarget*>(FCanvas->RenderTarget()))
        target->Resize(ui::D2D1SizeU(ClientSize().width(), ClientSize().height()));
    FBands = std::make_unique<ui::TBandRenderer>();
    // The drawing threads' canvases start as every frame leaves a canvas, so that one that has drawn
    // no spot or counter yet writes button captions as the others do.
    for (std::size_t thread = 0; thread < FBands->ThreadCount(); ++thread)
        FBands->Canvas(thread).Font().SetSize(FrameFontSize);
    CreateWnd();
    rtl::Set8087CW(rtl::Default8087CW);

    // The language buttons belong to the keyboard panel, hidden at start; English starts pressed.
    FCloseButton = AddButton("Close", { 40, 650, 120, 730 }, dsNormal, true, &TTouchForm::CloseButtonClick);
    FKeyboardButton
        = AddButton("Keyboard", { 140, 650, 240, 730 }, dsNormal, true, &TTouchForm::KeyboardButtonClick);
    FEnglishButton
        = AddButton("English", { 40, 400, 120, 480 }, dsPressed, false, &TTouchForm::EnglishButtonClick);
    FFrenchButton
        = AddButton("French", { 140, 400, 220, 480 }, dsNormal, false, &TTouchForm::FrenchButtonClick);
    FSpot = nullptr;
}

TTouchForm::~TTouchForm()
{
    FTimer1->stop();
    FCanvas.reset();
    for (auto& spot : FSpots)
        spot->Disconnect();
    FSpot = nullptr;
    FSpots.clear();
    FButtons.clear();
}

void TTouchForm::CreateWnd()
{
    touch::RegisterTouchWindow(this, 0);
}

void TTouchForm::PlaceControls()
{
    // Qt places and sizes controls in logical pixels, which the scale factor enlarges.
    const qreal ratio = devicePixelRatioF();
    auto place = [&](QWidget* control, const QRect& rect) {
        QRect logical = ToLogical(rect);
        if (control->geometry() != logical)
            control->setGeometry(logical);
    };
    place(Edit1(), Edit1Rect);
    place(TouchKeyboard1(), TouchKeyboard1Rect);
    QFont font = Edit1()->font();
    if (font.pointSizeF() != Edit1FontPoints / ratio) {
        font.setPointSizeF(Edit1FontPoints / ratio);
        Edit1()->setFont(font);
    }
}

QSize TTouchForm::ClientSize() const
{
    const qreal ratio = devicePixelRatioF();
    return { int(std::lround(width() * ratio)), int(std::lround(height() * ratio)) };
}

QRect TTouchForm::ToDevice(const QRect& logical) const
{
    const qreal ratio = devicePixelRatioF();
    return QRectF(logical.x() * ratio, logical.y() * ratio, logical.width() * ratio, logical.height() * ratio)
        .toAlignedRect();
}

QRect TTouchForm::ToLogical(const QRect& device) const
{
    const qreal ratio = devicePixelRatioF();
    return QRectF(device.x() / ratio, device.y() / ratio, device.width() / ratio, device.height() / ratio)
        .toAlignedRect();
}

TGlowButton* TTouchForm::AddButton(const QString& caption, ui::TRect rect, TDrawState state, bool visible,
    void (TTouchForm::*handler)(TGlowButton*))
{
    auto button = std::make_unique<TGlowButton>();
    button->Caption = caption;
    button->Left = rect.Left;
    button->Top = rect.Top;
    button->Width = rect.Width();
    button->Height = rect.Height();
    button->State = state;
    button->Visible = visible;
    button->OnClick = [this, handler](TGlowButton* sender) { (this->*handler)(sender); };
    FButtons.push_back(std::move(button));
    return FButtons.back().get();
}

QLineEdit* TTouchForm::Edit1() const
{
    return FUi->Edit1;
}

ui::TTouchKeyboard* TTouchForm::TouchKeyboard1() const
{
    return FUi->TouchKeyboard1;
}

TGlowButton* TTouchForm::ButtonAt(ui::TPoint point) const
{
    for (const auto& button : FButtons)
        if (button->ClientRect().Contains(point))
            return button.get();
    return nullptr;
}

TGlowSpot* TTouchForm::SpotAt(ui::TPoint point) const
{
    for (const auto& spot : FSpots) {
        if (spot->Radius <= 0)
            continue;
        double dx = double(point.X - spot->X) / spot->Radius;
        double dy = double(point.Y - spot->Y) / spot->Radius;
        if (dx * dx + dy * dy <= 1)
            return spot.get();
    }
    return nullptr;
}

TGlowSpot* TTouchForm::SpotByTouchID(std::uint32_t id) const
{
    for (const auto& spot : FSpots)
        if (spot->Visible && spot->ID >= 0 && std::int64_t(spot->ID) == std::int64_t(id))
            return spot.get();
    return nullptr;
}

ui::TPoint TTouchForm::TouchPointToPoint(const touch::TOUCHINPUT& input) const
{
    // Physical pixels are the form's own, so no conversion; and the point is used as a client point
    // as it is: the client area is taken to begin at the screen's origin.
    return { input.x / 100, input.y / 100 };
}

void TTouchForm::UpdateSpots()
{
    for (const auto& spot : FSpots) {
        if (spot->FadeIn)
            spot->Alpha += 0.012L;
        else
            spot->Alpha -= 0.012L;
        if (spot->Alpha < 0.3L) {
            spot->FadeIn = true;
            spot->Alpha = 0.4L;
        } else if (spot->Alpha > 1.0L) {
            spot->FadeIn = false;
        }
        spot->ProcessInertia();
    }
}

void TTouchForm::Timer1Timer()
{
    ++FFrames;
    // Unsigned difference: the tick count's wrap-around does no harm.
    if (std::uint32_t(FTickCount() - FStartTime) >= 1000) {
        FFPS = FFrames;
        FFrames = 0;
        FStartTime = FTickCount();
    }
    UpdateSpots();
    // What changed is drawn now, not queued: repaint() paints before it returns.
    QRegion changed = TakeChangedArea();
    if (changed.isEmpty())
        return;
    QRegion logical;
    for (const QRect& rect : changed)
        logical += ToLogical(rect);
    // Nothing changes while the frame is drawn: the paint can take the items just measured.
    FShownIsCurrent = true;
    repaint(logical);
    FShownIsCurrent = false;
}

QString TTouchForm::CounterText() const
{
    return QString::number(double(FFPS), 'f', 2) + QStringLiteral(" FPS");
}

std::vector<TTouchForm::TShown> TTouchForm::FrameItems()
{
    std::vector<TShown> items;
    items.reserve(FSpots.size() + FButtons.size() + 1);
    for (const auto& spot : FSpots)
        items.push_back({ Look(spot->X, spot->Y, spot->Radius, float(spot->Alpha), spot->Color, spot->ID,
                              spot->Visible, spot->Caption),
            spot->PaintedRect(*FCanvas) });
    FCanvas->Font().SetSize(FrameFontSize);
    for (const auto& button : FButtons)
        items.push_back({ Look(button->ClientRect(), button->State, button->Visible, float(button->Alpha),
                              button->Radius, button->Color, button->Caption),
            button->PaintedRect(*FCanvas) });
    QString counter = CounterText();
    items.push_back({ Look(counter),
        QRect(10, 10, FCanvas->TextWidth(counter), FCanvas->TextHeight(counter)).adjusted(-2, -2, 2, 2) });
    return items;
}

QRegion TTouchForm::TakeChangedArea()
{
    if (!FCanvas)
        return {};
    std::vector<TShown> items = FrameItems();
    QRegion changed;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (index < FShown.size() && FShown[index].Look == items[index].Look)
            continue;
        if (index < FShown.size())
            changed += FShown[index].Bounds;
        changed += items[index].Bounds;
    }
    FShown = std::move(items);
    return changed & QRect(QPoint(0, 0), ClientSize());
}

void TTouchForm::Paint(const QRegion& region)
{
    if (!FCanvas)
        return;
    std::vector<TShown> measured;
    if (!FShownIsCurrent)
        measured = FrameItems();
    const std::vector<TShown>& items = FShownIsCurrent ? FShown : measured;
    std::vector<QRect> rects;
    for (const QRect& rect : region)
        rects.push_back(ToDevice(rect) & QRect(QPoint(0, 0), ClientSize()));

    // The window's own pixels, when it paints into an image of its resolution (the raster backing
    // store): drawn on all cores.
    QPoint offset;
    QPaintDevice* device = redirected(&offset);
    if (FBands && device && device->devType() == QInternal::Image && offset.isNull()) {
        auto& image = *static_cast<QImage*>(device);
        if (image.devicePixelRatio() == devicePixelRatioF()) {
            FBands->Draw(image, rects,
                [&](ui::TDirect2DCanvas& canvas, const QRect& rect) { PaintFrame(canvas, rect, items); });
            return;
        }
    }
    ui::TDrawScope drawing(*FCanvas);
    QPainter& painter = FCanvas->Painter();
    painter.scale(1 / devicePixelRatioF(), 1 / devicePixelRatioF());
    for (const QRect& rect : rects) {
        painter.setClipRect(rect);
        PaintFrame(*FCanvas, rect, items);
    }
}

void TTouchForm::PaintFrame(
    ui::TDirect2DCanvas& canvas, const QRect& rect, const std::vector<TShown>& items) const
{
    // Only what reaches into the rectangle is drawn, in the frame's order.
    canvas.RenderTarget()->Clear(ui::D2D1ColorF(0, 0, 0, 1));
    std::size_t index = 0;
    for (const auto& spot : FSpots)
        if (items[index++].Bounds.intersects(rect))
            spot->Paint(canvas);
    for (const auto& button : FButtons)
        if (items[index++].Bounds.intersects(rect))
            button->Paint(canvas);
    if (!items[index].Bounds.intersects(rect))
        return;
    canvas.Font().SetColor(ui::clWhite);
    canvas.Brush().SetColor(ui::clNone);
    canvas.Font().SetSize(FrameFontSize);
    canvas.TextOut(10, 10, CounterText());
}

void TTouchForm::paintEvent(QPaintEvent* event)
{
    Paint(event->region());
}

void TTouchForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
    if (!FCanvas)
        return;
    if (auto* target = dynamic_cast<ui::ID2D1HwndRenderTarget*>(FCanvas->RenderTarget()))
        target->Resize(ui::D2D1SizeU(ClientSize().width(), ClientSize().height()));
}

bool TTouchForm::event(QEvent* event)
{
    if (auto* message = touch::TTouchMessage::From(event)) {
        WMTouch(*message);
        return true;
    }
    return QWidget::event(event);
}

void TTouchForm::WMTouch(touch::TTouchMessage& message)
{
    std::vector<touch::TOUCHINPUT> inputs(message.InputCount());
    // Records that cannot be read are not made up: the message goes to default processing.
    if (!touch::GetTouchInputInfo(
            message.InputHandle(), message.InputCount(), inputs.data(), sizeof(touch::TOUCHINPUT)))
        return;
    // An error leaves the handle open; default processing then closes it, and the error travels on.
    for (const auto& input : inputs)
        RouteTouch(input);
    touch::CloseTouchInputHandle(message.InputHandle());
}

void TTouchForm::RouteTouch(const touch::TOUCHINPUT& input)
{
    ui::TPoint point = TouchPointToPoint(input);
    // Buttons come first, hidden ones too.
    if (TGlowButton* button = ButtonAt(point)) {
        button->DoTouch(input, point);
        // A finger lifting over a button leaves its spot holding its id, but its contact is over.
        if (IsLift(input))
            if (TGlowSpot* held = SpotByTouchID(input.dwID))
                held->EndContact(input.dwID);
        return;
    }
    TGlowSpot* spot = SpotByTouchID(input.dwID);
    if (!spot) {
        spot = SpotAt(point);
        if (spot) {
            // Taken over, even from another finger that holds it.
            spot->ID = static_cast<std::int32_t>(input.dwID);
            spot->Visible = true;
        }
    }
    if (!spot) {
        auto created = TGlowSpot::Create(this);
        created->ID = static_cast<std::int32_t>(input.dwID);
        created->Visible = true;
        FSpots.push_back(created);
        spot = created.get();
    }
    spot->ProcessTouch(input, point);
    FSpot = spot;
    Edit1()->setText(FSpot->Caption);
}

void TTouchForm::Edit1Change()
{
    if (FSpot)
        FSpot->Caption = Edit1()->text();
}

void TTouchForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TTouchForm::FormShow()
{
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    FKeyPreview = true;
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    FFPS = 0;
    FFrames = 0;
    FStartTime = FTickCount();
}

void TTouchForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TTouchForm::FormClose()
{
    touch::UnregisterTouchWindow(this);
}

void TTouchForm::FormKeyPress(QChar& key)
{
    if (key == QChar(27)) {
        key = QChar();
        close();
    }
}

bool TTouchForm::KeyPreview(QKeyEvent* event)
{
    QChar key = KeyChar(event);
    if (key.isNull())
        return false;
    FormKeyPress(key);
    return key.isNull();
}

void TTouchForm::keyPressEvent(QKeyEvent* event)
{
    // A key that a control let through has been previewed already.
    QWidget* focused = QApplication::focusWidget();
    if ((focused == nullptr || focused == this) && KeyPreview(event))
        return;
    QWidget::keyPressEvent(event);
}

bool TTouchForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Edit1() && IsTouchEvent(event))
        return EditTouch(event);
    if (FKeyPreview && event->type() == QEvent::KeyPress)
        return KeyPreview(static_cast<QKeyEvent*>(event));
    return false;
}

bool TTouchForm::EditTouch(QEvent* event)
{
    auto* touch = static_cast<QTouchEvent*>(event);
    if (event->type() == QEvent::TouchBegin && !touch->points().isEmpty()) {
        QPoint at = touch->points().first().position().toPoint();
        Edit1()->setFocus(Qt::OtherFocusReason);
        Edit1()->setCursorPosition(Edit1()->cursorPositionAt(at));
    }
    event->accept();
    return true;
}

void TTouchForm::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SendMouseTouch(event, touch::TOUCHEVENTF_DOWN | touch::TOUCHEVENTF_INRANGE);
}

void TTouchForm::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        SendMouseTouch(event, touch::TOUCHEVENTF_MOVE | touch::TOUCHEVENTF_INRANGE);
}

void TTouchForm::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        SendMouseTouch(event, touch::TOUCHEVENTF_UP);
}

void TTouchForm::SendMouseTouch(QMouseEvent* event, std::uint32_t flags)
{
    // Qt's mouse events made from touches would drive a spot a second time.
    if (event->source() != Qt::MouseEventNotSynthesized)
        return;
    QPoint point = event->globalPosition().toPoint();
    touch::LogicalToPhysicalPoint(this, point);
    touch::TOUCHINPUT input {};
    input.x = point.x() * 100;
    input.y = point.y() * 100;
    input.dwID = MouseTouchID;
    input.dwFlags = flags;
    input.dwTime = static_cast<std::uint32_t>(event->timestamp());
    touch::SendTouchMessage(this, { input });
}

void TTouchForm::CloseButtonClick(TGlowButton*)
{
    close();
}

void TTouchForm::KeyboardButtonClick(TGlowButton*)
{
    if (!FSpot)
        return;
    TouchKeyboard1()->setVisible(TouchKeyboard1()->isHidden());
    Edit1()->setVisible(Edit1()->isHidden());
    Edit1()->setText(FSpot->Caption);
    FEnglishButton->Visible = !FEnglishButton->Visible;
    FFrenchButton->Visible = !FFrenchButton->Visible;
    // The keyboard types into the focused control, which is to be the edit box from the start.
    if (Edit1()->isVisible())
        Edit1()->setFocus(Qt::OtherFocusReason);
}

void TTouchForm::EnglishButtonClick(TGlowButton*)
{
    SwitchKeyboardLayout("en-US");
    FEnglishButton->State = dsPressed;
    FFrenchButton->State = dsNormal;
}

void TTouchForm::FrenchButtonClick(TGlowButton*)
{
    SwitchKeyboardLayout("fr-FR");
    FEnglishButton->State = dsNormal;
    FFrenchButton->State = dsPressed;
}

} // namespace glowtouch
