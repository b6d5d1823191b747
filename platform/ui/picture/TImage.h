#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace ui {

// The image control: shows its picture at the top left, or scaled to fill the control when Stretch
// is on (the aspect ratio is not kept). It takes no mouse or touch input of its own, so presses on
// it reach its parent.
//
// A stretched picture of another size than the control's is scaled once per size, at the first
// paint after a change, not on every paint, so moving the control is cheap; a picture of the
// control's size is drawn as it is, without a second copy.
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

    QImage FPicture;
    QPixmap FShown;
    bool FStretch = false;
};

} // namespace ui
