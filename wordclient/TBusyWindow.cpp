#include "wordclient/TBusyWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QWidget>

namespace wordclient {

namespace {

bool IsInput(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::Shortcut:
        return true;
    default:
        // Keys, mouse buttons and moves, the wheel, touch, tablets and the context menu.
        return dynamic_cast<QInputEvent*>(event) != nullptr;
    }
}

// Paints every widget whose update is waiting, now rather than when the event loop gets to it.
void PaintPending()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace

TBusyWindow::TBusyWindow(QWidget& window, bool& closeAsked)
    : FWindow(window)
    , FCloseAsked(closeAsked)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TBusyWindow::~TBusyWindow()
{
    // What the window system sent while the thread was away (a close above all) is taken in now,
    // under this filter: the box that usually follows is modal, and Qt drops a window manager's
    // close of a window that a modal box blocks.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
}

void TBusyWindow::Frame()
{
    if (FSinceFrame.isValid() && FSinceFrame.elapsed() < FrameIntervalMs)
        return;
    FSinceFrame.start();
    PaintPending();
    QCoreApplication::processEvents();
    PaintPending(); // what the window system uncovered meanwhile
}

bool TBusyWindow::eventFilter(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Close && receiver == &FWindow) {
        FCloseAsked = true;
        event->ignore();
        return true;
    }
    return IsInput(event);
}

} // namespace wordclient
