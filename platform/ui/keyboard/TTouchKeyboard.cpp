/*
 * Turns touches and mouse presses on drawn keys into key events for the focused widget. A press is
 * looked up by CapAt, recorded in FHeld and passed to Press, which flips a shift state or has Type
 * send a key. FHeld stores indices into FCaps, so it must be emptied when the set of keys changes.
 * The keys are painted into the image FFace, and whatever changes their look must call Invalidate
 * to have it drawn again.
 */
#include "platform/ui/keyboard/TTouchKeyboard.h"

#include "platform/rtl/Exception.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QTouchEvent>

namespace ui {

namespace {

constexpr double KeyGap = 2;
constexpr qreal CornerRadius = 4;
constexpr int MouseHolder = -1;

} // namespace

TTouchKeyboard::TTouchKeyboard(QWidget* parent)
    : QWidget(parent)
    , FKeyboardLayout(GetKeyboardLayout())
    , FKeys(TKeyLayout::Standard(FKeyboardLayout))
{
    setFocusPolicy(Qt::NoFocus);
    // Without this attribute Qt sends the widget no touch events, just mouse events made from
    // them, which mousePressEvent ignores.
    setAttribute(Qt::WA_AcceptTouchEvents);
    connect(TKeyboardLayoutNotifier::Instance(), &TKeyboardLayoutNotifier::Changed, this,
        &TTouchKeyboard::FollowLayout);
    Arrange();
}

void TTouchKeyboard::SetLayout(const QString& layout)
{
    // Layout() is a constant, so nothing is stored here; the comparison is case-sensitive, and
    // "standard" raises too.
    if (layout != Layout())
        throw rtl::EArgumentException("Unknown keyboard layout: " + layout.toStdString());
}

void TTouchKeyboard::SetColor(TColor color)
{
    FColor = color;
    Invalidate();
}

void TTouchKeyboard::SetGradientStart(TColor color)
{
    FGradientStart = color;
    Invalidate();
}

void TTouchKeyboard::SetGradientEnd(TColor color)
{
    FGradientEnd = color;
    Invalidate();
}

QString TTouchKeyboard::CaptionOf(const TKeyCap& cap) const
{
    return TKeyLayout::Caption(cap.Key, IsShifted(cap.Key));
}

void TTouchKeyboard::FollowLayout(HKL layout)
{
    FKeyboardLayout = layout;
    FKeys = TKeyLayout::Standard(layout);
    // The held indices belong to the old caps: the second French row has one key fewer than the US
    // one, so later indices shift. The shift and caps-lock states are kept.
    FHeld.clear();
    Arrange();
}

void TTouchKeyboard::Arrange()
{
    FCaps = FKeys.Arrange(size(), KeyGap);
    Invalidate();
}

bool TTouchKeyboard::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // Accepting the TouchBegin is what makes Qt deliver the updates and the end of the same
        // touch here.
        HandleTouch(static_cast<QTouchEvent*>(event));
        return true;
    case QEvent::TouchCancel:
        FHeld.clear();
        Invalidate();
        return true;
    default:
        return QWidget::event(event);
    }
}

void TTouchKeyboard::HandleTouch(QTouchEvent* event)
{
    // One event carries all the fingers, so each point is judged by its own state. A key types
    // when the finger lands; sliding to another key changes nothing, and removing a finger that
    // landed between keys does no harm.
    for (const auto& point : event->points()) {
        if (point.state() == QEventPoint::Pressed) {
            int cap = CapAt(point.position());
            if (cap >= 0) {
                FHeld.insert(point.id(), cap);
                Press(cap);
            }
        } else if (point.state() == QEventPoint::Released) {
            FHeld.remove(point.id());
        }
    }
    event->accept();
    Invalidate();
}

void TTouchKeyboard::mousePressEvent(QMouseEvent* event)
{
    // Touches are handled as touches; Qt's mouse events made from them would type a second time.
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton)
        return;
    int cap = CapAt(event->position());
    if (cap >= 0) {
        FHeld.insert(MouseHolder, cap);
        Press(cap);
    }
    Invalidate();
}

void TTouchKeyboard::mouseReleaseEvent(QMouseEvent* event)
{
    // remove tells whether the mouse held a cap, so a release after a press between keys repaints
    // nothing.
    if (event->button() == Qt::LeftButton && FHeld.remove(MouseHolder))
        Invalidate();
}

// Returns an index into FCaps, or -1 in the space between keys.
int TTouchKeyboard::CapAt(QPointF position) const
{
    for (std::size_t i = 0; i < FCaps.size(); ++i)
        if (FCaps[i].Rect.contains(position))
            return int(i);
    return -1;
}

// Shift and caps lock are toggles, so a second press takes them off again. Press does not repaint;
// its callers invalidate afterwards.
void TTouchKeyboard::Press(int cap)
{
    const TKey& key = FCaps[cap].Key;
    switch (key.Kind) {
    case TKeyKind::Shift:
        FShift = !FShift;
        return;
    case TKeyKind::CapsLock:
        FCapsLock = !FCapsLock;
        return;
    default:
        Type(key);
    }
}

void TTouchKeyboard::Type(const TKey& key)
{
    switch (key.Kind) {
    case TKeyKind::Character: {
        // The character must be chosen before FShift is dropped. Only character keys use up the
        // shift; Backspace or Space leaves it on.
        QChar character = IsShifted(key) ? key.Shifted : key.Normal;
        FShift = false;
        // Qt names the keys of Latin characters by their upper-case code.
        SendKey(character.toUpper().unicode(), character);
        break;
    }
    case TKeyKind::Backspace:
        SendKey(Qt::Key_Backspace, QStringLiteral("\b"));
        break;
    case TKeyKind::Tab:
        SendKey(Qt::Key_Tab, QStringLiteral("\t"));
        break;
    case TKeyKind::Enter:
        SendKey(Qt::Key_Return, QStringLiteral("\r"));
        break;
    case TKeyKind::Space:
        SendKey(Qt::Key_Space, QStringLiteral(" "));
        break;
    default:
        break;
    }
}

void TTouchKeyboard::SendKey(int key, const QString& text)
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    // Judged by the text, not by FShift: 'A' carries the shift modifier even when caps lock made
    // it, while '!' carries none.
    Qt::KeyboardModifiers modifiers
        = text.size() == 1 && text[0].isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    // The press may have moved the focus (Tab) or closed the window; the release goes where the
    // focus is now.
    if (QWidget* now = QApplication::focusWidget()) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(now, &release);
    }
}

bool TTouchKeyboard::IsShifted(const TKey& key) const
{
    bool letter = key.Normal.isLetter() && key.Normal != key.Shifted;
    // Caps lock and shift cancel each other on a letter: with both on, the key gives 'a' again. On
    // a key such as '1' caps lock has no say.
    return FShift != (FCapsLock && letter);
}

void TTouchKeyboard::resizeEvent(QResizeEvent*)
{
    // The keys and their order stay the same, so the indices in FHeld remain valid through a
    // resize.
    Arrange();
}

void TTouchKeyboard::Invalidate()
{
    // Dropping the image makes the next paint redraw it; several changes before that paint cost
    // one redraw.
    FFace = QImage();
    update();
}

void TTouchKeyboard::paintEvent(QPaintEvent*)
{
    // The window behind the keyboard may repaint every few milliseconds, and the keyboard with it;
    // the keys are drawn again only when they change.
    qreal ratio = devicePixelRatioF();
    // The size is compared in device pixels, so a move to a screen with another scale factor also
    // redraws the keys.
    if (FFace.isNull() || FFace.size() != size() * ratio) {
        FFace = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        // Must be set before PaintFace, which draws in logical widget coordinates.
        FFace.setDevicePixelRatio(ratio);
        PaintFace();
    }
    QPainter(this).drawImage(0, 0, FFace);
}

void TTouchKeyboard::PaintFace()
{
    QPainter painter(&FFace);
    painter.fillRect(rect(), ColorToQColor(FColor));
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // About 0.38 of a row's height, and at least 8: for a height of 251, 251 / 5 gives 50 and the
    // font 19 pixels.
    font.setPixelSize(std::max(8, int(height() / FKeys.Rows().size() * 0.38)));
    painter.setFont(font);
    for (std::size_t i = 0; i < FCaps.size(); ++i)
        PaintCap(painter, int(i));
}

void TTouchKeyboard::PaintCap(QPainter& painter, int index)
{
    const TKeyCap& cap = FCaps[index];
    // FHeld is keyed by finger, so a cap held by two stays down until both have left. FShift is
    // shared, so both Shift keys show as down together.
    bool down = FHeld.values().contains(index) || (cap.Key.Kind == TKeyKind::Shift && FShift)
        || (cap.Key.Kind == TKeyKind::CapsLock && FCapsLock);
    QLinearGradient gradient(cap.Rect.topLeft(), cap.Rect.bottomLeft());
    // Swapping the ends of the gradient makes a key that is down look pressed in.
    gradient.setColorAt(down ? 1 : 0, ColorToQColor(FGradientStart));
    gradient.setColorAt(down ? 0 : 1, ColorToQColor(FGradientEnd));
    painter.setPen(QPen(ColorToQColor(FGradientStart).darker(160), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(cap.Rect, CornerRadius, CornerRadius);
    painter.setPen(Qt::black);
    painter.drawText(cap.Rect, Qt::AlignCenter, CaptionOf(cap));
}

} // namespace ui
