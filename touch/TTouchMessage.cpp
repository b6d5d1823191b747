#include "touch/TTouchMessage.h"

namespace touch {

TTouchMessage::TTouchMessage(unsigned inputCount, HTOUCHINPUT inputHandle)
    : QEvent(EventType)
    , FInputCount(inputCount)
    , FInputHandle(inputHandle)
{
    // Keep dynamically registered event types off ours.
    [[maybe_unused]] static const int reserved = QEvent::registerEventType(EventType);
}

} // namespace touch
