#pragma once

#include <QElapsedTimer>
#include <QObject>

class QWidget;

namespace wordclient {

// For as long as it lives, the user-interface thread is busy inside one long call (the server run)
// and comes back only through Frame(). Frame() lets the windows paint, at most once per frame
// interval: pending paints, exposes and timers are handled, while keyboard, mouse, wheel, touch and
// drag input is dropped, so the window takes no input during the call. A close asked for the
// window meanwhile is held back and remembered in closeAsked, for its owner to carry out once the
// call is over; the events still waiting when it goes are taken in the same way, so that a close
// the thread had no chance to see during the call is not lost to the box that follows it.
class TBusyWindow : public QObject {
public:
    static constexpr int FrameIntervalMs = 16;

    TBusyWindow(QWidget& window, bool& closeAsked);
    ~TBusyWindow() override;
    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;

    // Paints what is due now, then handles the window system's events, if a frame interval has
    // passed since the last time; otherwise does nothing, so that it may be called for every line.
    void Frame();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QWidget& FWindow;
    bool& FCloseAsked;
    QElapsedTimer FSinceFrame;
};

} // namespace wordclient
