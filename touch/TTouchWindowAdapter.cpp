#include "touch/TTouchWindowAdapter.h"

#include "touch/TTouchMessage.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTouchEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace touch {

namespace {

std::int32_t Hundredths(double logical, double ratio)
{
    return static_cast<std::int32_t>(std::lround(logical * ratio * 100));
}

std::uint32_t FlagsFor(QEventPoint::State state)
{
    switch (state) {
    case QEventPoint::Pressed:
        return TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE;
    case QEventPoint::Released:
        return TOUCHEVENTF_UP;
    default:
        // Stationary contacts are reported as moves, as every record of a frame is.
        return TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE;
    }
}

// Closes the handle on every way out, an exception from the window's handler included.
class DefaultProcessing {
public:
    explicit DefaultProcessing(HTOUCHINPUT handle)
        : FHandle(handle)
    { }
    ~DefaultProcessing() { CloseTouchInputHandle(FHandle); }
    DefaultProcessing(const DefaultProcessing&) = delete;
    DefaultProcessing& operator=(const DefaultProcessing&) = delete;

private:
    HTOUCHINPUT FHandle;
};

} // namespace

TTouchWindowAdapter::TTouchWindowAdapter(QWidget* window)
    : QObject(window)
    , FWindow(window)
    , FAcceptedTouchBefore(window->testAttribute(Qt::WA_AcceptTouchEvents))
{
    window->setAttribute(Qt::WA_AcceptTouchEvents);
    window->installEventFilter(this);
}

void TTouchWindowAdapter::Detach()
{
    FWindow->removeEventFilter(this);
    FWindow->setAttribute(Qt::WA_AcceptTouchEvents, FAcceptedTouchBefore);
}

TTouchWindowAdapter* TTouchWindowAdapter::Of(const QWidget* window)
{
    return window ? window->findChild<TTouchWindowAdapter*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TTouchWindowAdapter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FWindow)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto& touchEvent = static_cast<QTouchEvent&>(*event);
        if (touchEvent.device()->type() != QInputDevice::DeviceType::TouchScreen || LandsOnChild(touchEvent))
            return false;
        auto inputs = event->type() == QEvent::TouchCancel ? Cancel(touchEvent) : Translate(touchEvent);
        event->accept();
        // Nothing of this object is used from here on: the window's handler may unregister it.
        Deliver(FWindow, std::move(inputs));
        return true;
    }
    default:
        return false;
    }
}

bool TTouchWindowAdapter::LandsOnChild(const QTouchEvent& event) const
{
    // A touch that begins on a child control belongs to that control, as if it were a window of its
    // own: left unaccepted, it reaches the control as mouse input.
    if (event.type() != QEvent::TouchBegin || event.points().isEmpty())
        return false;
    const QPointF global = event.points().first().globalPosition();
    return FWindow->childAt(FWindow->mapFromGlobal(global).toPoint()) != nullptr;
}

bool TTouchWindowAdapter::Deliver(QWidget* window, std::vector<TOUCHINPUT> inputs)
{
    if (inputs.empty())
        return false;
    const auto count = static_cast<unsigned>(inputs.size());
    const HTOUCHINPUT handle = CreateTouchInputHandle(std::move(inputs));
    DefaultProcessing closeLeftOpen(handle);
    TTouchMessage message(count, handle);
    QCoreApplication::sendEvent(window, &message);
    return !IsTouchInputHandleOpen(handle);
}

std::vector<TOUCHINPUT> TTouchWindowAdapter::Translate(const QTouchEvent& event)
{
    const double ratio = FWindow->devicePixelRatioF();
    const auto time = static_cast<std::uint32_t>(event.timestamp());
    std::vector<TOUCHINPUT> inputs;
    inputs.reserve(event.points().size());
    for (const QEventPoint& point : event.points()) {
        Contact* contact = ContactFor(event.pointingDevice(), point);
        if (!contact)
            continue;
        TOUCHINPUT input {};
        input.x = Hundredths(point.globalPosition().x(), ratio);
        input.y = Hundredths(point.globalPosition().y(), ratio);
        input.dwID = contact->TouchId;
        input.dwFlags = FlagsFor(point.state());
        input.dwTime = time;
        const QSizeF contactArea = point.ellipseDiameters();
        if (contactArea.width() > 0 && contactArea.height() > 0) {
            input.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
            input.cxContact = static_cast<std::uint32_t>(Hundredths(contactArea.width(), ratio));
            input.cyContact = static_cast<std::uint32_t>(Hundredths(contactArea.height(), ratio));
        }
        contact->Last = input;
        inputs.push_back(input);
    }
    // Lifted fingers give up their ids only now, so that no id appears twice in one message.
    std::erase_if(FContacts, [](const Contact& c) { return c.Lifted; });
    return inputs;
}

std::vector<TOUCHINPUT> TTouchWindowAdapter::Cancel(const QTouchEvent& event)
{
    // The system took the touch away: every finger of the device lifts where it was last seen. The
    // contacts stay, without ids, to swallow whatever Qt still reports of them until they lift.
    std::vector<TOUCHINPUT> inputs;
    for (Contact& contact : FContacts) {
        if (contact.Device != event.pointingDevice() || contact.TouchId == 0)
            continue;
        TOUCHINPUT input = contact.Last;
        input.dwFlags = TOUCHEVENTF_UP;
        input.dwTime = static_cast<std::uint32_t>(event.timestamp());
        inputs.push_back(input);
        contact.TouchId = 0;
    }
    return inputs;
}

TTouchWindowAdapter::Contact* TTouchWindowAdapter::ContactFor(
    const QPointingDevice* device, const QEventPoint& point)
{
    auto it = std::find_if(FContacts.begin(), FContacts.end(),
        [&](const Contact& c) { return c.Device == device && c.PointId == point.id(); });
    const bool pressed = point.state() == QEventPoint::Pressed;
    const bool released = point.state() == QEventPoint::Released;
    if (it != FContacts.end() && pressed && it->TouchId == 0) {
        // A new finger under the number of a cancelled one.
        FContacts.erase(it);
        it = FContacts.end();
    }
    if (it == FContacts.end()) {
        if (released)
            return nullptr; // the lift of a finger never seen down
        it = FContacts.insert(FContacts.end(), Contact { device, point.id(), FreeTouchId(), {}, false });
    }
    it->Lifted = released;
    return it->TouchId == 0 ? nullptr : &*it;
}

std::uint32_t TTouchWindowAdapter::FreeTouchId() const
{
    for (std::uint32_t id = 1;; ++id)
        if (std::none_of(
                FContacts.begin(), FContacts.end(), [id](const Contact& c) { return c.TouchId == id; }))
            return id;
}

} // namespace touch
