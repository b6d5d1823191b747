/*
 * Turns touch registration on and off by making and deleting an adapter on the widget. No list is
 * kept here: a widget is registered just while an adapter is found for it.
 */
#include "touch/TouchWindow.h"

#include "touch/TTouchWindowAdapter.h"

#include <QWidget>
#include <cmath>

namespace touch {

bool RegisterTouchWindow(QWidget* window, unsigned long /*flags*/)
{
    if (!window)
        return false;
    // Registering again keeps the first adapter, with its contacts and the touch setting it saved.
    if (!TTouchWindowAdapter::Of(window))
        new TTouchWindowAdapter(window);
    return true;
}

bool UnregisterTouchWindow(QWidget* window)
{
    auto* adapter = TTouchWindowAdapter::Of(window);
    if (!adapter)
        return false;
    adapter->Detach();
    delete adapter;
    return true;
}

bool IsTouchWindow(const QWidget* window)
{
    return TTouchWindowAdapter::Of(window) != nullptr;
}

bool PhysicalToLogicalPoint(const QWidget* window, QPoint& point)
{
    if (!window)
        return false;
    const double ratio = window->devicePixelRatioF();
    // Rounding to whole pixels can shift a round trip: at ratio 1.5, 100 becomes 67 and comes back
    // as 101.
    point = QPoint(
        static_cast<int>(std::lround(point.x() / ratio)), static_cast<int>(std::lround(point.y() / ratio)));
    return true;
}

bool LogicalToPhysicalPoint(const QWidget* window, QPoint& point)
{
    if (!window)
        return false;
    const double ratio = window->devicePixelRatioF();
    point = QPoint(
        static_cast<int>(std::lround(point.x() * ratio)), static_cast<int>(std::lround(point.y() * ratio)));
    return true;
}

bool SendTouchMessage(QWidget* window, std::vector<TOUCHINPUT> inputs)
{
    return window && TTouchWindowAdapter::Deliver(window, std::move(inputs));
}

} // namespace touch
