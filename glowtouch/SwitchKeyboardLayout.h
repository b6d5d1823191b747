#pragma once

#include <QString>

namespace glowtouch {

// Makes the named layout ("en-US", "fr-FR" or "de-DE", in any case) the program's active keyboard
// layout, then lets the application handle its pending events. Raises EArgumentException for a
// name outside these three.
void SwitchKeyboardLayout(const QString& name);

} // namespace glowtouch
