#pragma once

#include "platform/ui/application/TApplication.h"

namespace ui {

// The guard around a program's entry point: whatever escapes the body is shown with the standard
// error box (a foreign exception with an empty message), and the program still ends normally.
template<typename Body> int GuardedRun(TApplication& application, Body&& body)
{
    try {
        body();
    } catch (...) {
        application.ShowCurrentException();
    }
    return 0;
}

} // namespace ui
