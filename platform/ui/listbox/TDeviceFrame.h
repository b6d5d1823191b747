#pragma once

#include <QObject>

class QFrame;

namespace ui {

// A framed control's frame (a list box's, a scroll area's) drawn on device pixels. The style draws
// the frame's lines on the control's edges in logical pixels; at a fractional scale factor an edge
// falls between device pixels (523 x 1.5 = 784.5), and the line lands on the device pixel outside
// the control, where it is clipped away, or under the viewport. So the frame is drawn on the
// outermost device pixels that lie wholly inside the control: at scale 1 where the style puts it,
// at 2 with the right and bottom lines on the control's last device pixels, as the left and top
// ones are on its first.
//
// Made on a control (a QListWidget of a .ui file), it draws that control's frame from then on;
// controls of our own call Paint from their paint event.
class TDeviceFrame : public QObject {
public:
    explicit TDeviceFrame(QFrame* frame);

    // Draws the frame of `frame`, during its paint event.
    static void Paint(QFrame& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ui
