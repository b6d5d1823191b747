#pragma once

// The touch message that a registered window receives once per input frame, as a Qt event:
// in the widget's event(), `if (auto* message = touch::TTouchMessage::From(event))`. (Its type is
// no enumerator of QEvent::Type, so a switch case on it draws a warning.) Read the records with
// GetTouchInputInfo and close the handle with CloseTouchInputHandle once they are handled; a
// message left unhandled goes to default processing, which closes the handle.

#include "touch/TouchInput.h"

#include <QEvent>

namespace touch {

class TTouchMessage : public QEvent {
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(QEvent::User + WM_TOUCH);

    TTouchMessage(unsigned inputCount, HTOUCHINPUT inputHandle);

    // The event as a touch message, or nullptr if it is none.
    static TTouchMessage* From(QEvent* event)
    {
        return event->type() == EventType ? static_cast<TTouchMessage*>(event) : nullptr;
    }

    // wParam: the number of touch records.
    unsigned InputCount() const { return FInputCount; }
    // lParam: the handle to read them through.
    HTOUCHINPUT InputHandle() const { return FInputHandle; }

private:
    unsigned FInputCount;
    HTOUCHINPUT FInputHandle;
};

} // namespace touch
