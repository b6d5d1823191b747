/*
 * Places a window on its screen with its frame taken into account. The event filter calls Fit at
 * each show, and after that on a move or resize that finds other frame margins than the last Fit
 * used. Fit hands the geometry, margins and available area to PlaceOnScreen and applies the
 * result.
 */
#include "platform/ui/anchors/TScreenFit.h"

#include <QEvent>
#include <QScreen>

namespace ui {

TScreenFit::TScreenFit(QWidget* window)
    : QObject(window)
    , FWindow(window)
{
    window->installEventFilter(this);
}

bool TScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FWindow)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        FShown = true;
        Fit();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // With unchanged margins nothing is done, so a user may drag or resize the window freely.
        if (FShown && FrameMargins() != FPlacedWith)
            Fit();
        break;
    default:
        break;
    }
    return false;
}

QMargins TScreenFit::FrameMargins() const
{
    const QRect frame = FWindow->frameGeometry();
    const QRect client = FWindow->geometry();
    // QRect's right() and bottom() lie one pixel inside the true edge; taking the difference of
    // two cancels that.
    return { client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
        frame.bottom() - client.bottom() };
}

void TScreenFit::Fit()
{
    // Stored before resize() and move(), whose events come back to eventFilter: with the margins
    // already equal, they start no further Fit.
    FPlacedWith = FrameMargins();
    if (FWindow->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* screen = FWindow->screen();
    if (!screen)
        return;
    const QRect client = FWindow->geometry();
    const QRect available = screen->availableGeometry();
    const bool resizable = FWindow->minimumSize() != FWindow->maximumSize();
    const TAnchorBox placed = PlaceOnScreen({ client.x(), client.y(), client.width(), client.height() },
        { FPlacedWith.left(), FPlacedWith.top(), FPlacedWith.right(), FPlacedWith.bottom() },
        { available.x(), available.y(), available.width(), available.height() }, resizable);
    // The window's minimum wins over the placed size: 300 placed with a minimum of 400 gives 400.
    if (placed.width != client.width() || placed.height != client.height())
        FWindow->resize(std::max(placed.width, FWindow->minimumWidth()),
            std::max(placed.height, FWindow->minimumHeight()));
    // move() places the frame: the window manager then puts the title bar where asked.
    if (placed.x != client.x() || placed.y != client.y())
        FWindow->move(placed.x - FPlacedWith.left(), placed.y - FPlacedWith.top());
}

} // namespace ui
