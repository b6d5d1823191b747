#pragma once

#include <string_view>

namespace wordserver {

// True when the bytes a terminal delivered at once hold a press of the Escape key. A terminal sends
// Escape as a lone ESC byte, but it also starts the sequences of other keys with ESC: arrows and
// function keys ("ESC [ A", "ESC O P"), and Alt+key ("ESC x"). Those are other keys and are skipped;
// Alt+Escape ("ESC ESC") is Escape with a modifier, and modifiers are not looked at.
bool IsEscapeKeyDown(std::string_view input);

} // namespace wordserver
