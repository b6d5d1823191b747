#pragma once

// Watches the touch events of one registered widget and hands each on to it as a touch message.
// Owned by the widget as its child; UnregisterTouchWindow deletes it.

#include "touch/TouchInput.h"

#include <QObject>
#include <vector>

class QEventPoint;
class QPointingDevice;
class QTouchEvent;
class QWidget;

namespace touch {

class TTouchWindowAdapter : public QObject {
    Q_OBJECT

public:
    explicit TTouchWindowAdapter(QWidget* window);

    // Gives the window back its own touch setting; then the adapter can be deleted. (When the window
    // itself goes, it deletes the adapter with its other children, and nothing needs giving back.)
    void Detach();

    static TTouchWindowAdapter* Of(const QWidget* window);

    // Sends the records to the window and closes the handle if the window did not; answers
    // whether the window closed it.
    static bool Deliver(QWidget* window, std::vector<TOUCHINPUT> inputs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Contact {
        const QPointingDevice* Device;
        int PointId;
        std::uint32_t TouchId; // 0 once its touch was cancelled
        TOUCHINPUT Last;
        bool Lifted;
    };

    bool LandsOnChild(const QTouchEvent& event) const;
    std::vector<TOUCHINPUT> Translate(const QTouchEvent& event);
    std::vector<TOUCHINPUT> Cancel(const QTouchEvent& event);
    // The contact of a point, made for a new finger; none for the points of a cancelled touch.
    Contact* ContactFor(const QPointingDevice* device, const QEventPoint& point);
    std::uint32_t FreeTouchId() const;

    QWidget* FWindow;
    bool FAcceptedTouchBefore;
    std::vector<Contact> FContacts;
};

} // namespace touch
