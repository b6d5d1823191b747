#pragma once

#include <QImage>
#include <QPainter>
#include <QWidget>

namespace ui {

// The image control: shows its picture at the top left, or scaled to fill the control when Stretch
// is on (the aspect ratio is not kept). It takes no mouse or touch input of its own, so presses on
// it reach its parent.
//
// A stretched picture of another size than the control's is scaled once per size, at the first
// paint after a change, not on every paint, so moving the control is cheap; a picture of the
// control's size is drawn as it is, without a second copy.
//
// Sizes count in device pixels: at a scale factor of 2 a control of 513 x 329 shows a picture of
// 1026 x 658 (ui::DevicePixels) pixel for pixel, so a picture made at that size stays sharp, and a
// stretched one is scaled to it rather than to the logical size and enlarged again.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr);

    // The control keeps its own copy of the bitmap (Qt shares the pixels until either side writes).
    void SetPicture(const QImage& bitmap);
    const QImage& Picture() const { return FPicture; }

    void SetStretch(bool stretch);
    bool Stretch() const { return FStretch; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Invalidate();
    void DrawPixelForPixel(QPainter& painter, const QImage& picture) const;

    QImage FPicture;
    QImage FShown; // the stretched picture at the control's device pixels
    bool FStretch = false;
};

} // namespace ui
