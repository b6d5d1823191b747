#pragma once

// The on-screen keyboard. Its keys type into whichever control has the focus, and the keyboard
// never takes the focus itself, neither by touch nor by mouse. It shows and types the program's
// active keyboard layout (KeyboardLayout.h) and follows a change of it at once.
//
// Only the "Standard" layout of keys is offered. The keyboard handles the touches that land on it
// itself, so a window behind it that takes touch input does not see them.

#include "platform/ui/canvas/TColor.h"
#include "platform/ui/keyboard/KeyboardLayout.h"
#include "platform/ui/keyboard/TKeyLayout.h"

#include <QHash>
#include <QImage>
#include <QTouchEvent>
#include <QWidget>
#include <vector>

namespace ui {

class TTouchKeyboard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(unsigned Color READ Color WRITE SetColor)
    Q_PROPERTY(unsigned GradientStart READ GradientStart WRITE SetGradientStart)
    Q_PROPERTY(unsigned GradientEnd READ GradientEnd WRITE SetGradientEnd)

public:
    explicit TTouchKeyboard(QWidget* parent = nullptr);

    QString Layout() const { return QStringLiteral("Standard"); }
    // Raises EArgumentException for any layout but "Standard".
    void SetLayout(const QString& layout);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TColor GradientStart() const { return FGradientStart; }
    void SetGradientStart(TColor color);
    TColor GradientEnd() const { return FGradientEnd; }
    void SetGradientEnd(TColor color);

    HKL KeyboardLayout() const { return FKeyboardLayout; }
    // The keys as laid out now, in widget coordinates.
    const std::vector<TKeyCap>& Caps() const { return FCaps; }
    // What a key's cap shows now, with the shift and caps-lock state applied.
    QString CaptionOf(const TKeyCap& cap) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FollowLayout(HKL layout);
    void Arrange();
    void HandleTouch(QTouchEvent* event);
    int CapAt(QPointF position) const;
    void Press(int cap);
    void Type(const TKey& key);
    void SendKey(int key, const QString& text);
    bool IsShifted(const TKey& key) const;
    void Invalidate();
    void PaintFace();
    void PaintCap(QPainter& painter, int index);

    TColor FColor = clBlack;
    TColor FGradientStart = clGray;
    TColor FGradientEnd = clSilver;
    HKL FKeyboardLayout;
    TKeyLayout FKeys;
    std::vector<TKeyCap> FCaps;
    bool FShift = false;
    bool FCapsLock = false;
    // Which cap each finger (touch id) or the mouse (-1) holds down.
    QHash<int, int> FHeld;
    // The keys as last drawn; empty when they have changed since.
    QImage FFace;
};

} // namespace ui
