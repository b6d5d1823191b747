#pragma once

// The program's active keyboard layout. A layout is named by its handle, whose low word is the
// language; ActivateKeyboardLayout makes one active for the whole program, and everything that
// shows or types keys (the on-screen keyboard) follows it at once through the Changed signal.
//
// Only the program's own view of the keyboard changes: the desktop's layout for the physical
// keyboard is left alone.

#include <QObject>
#include <cstdint>

namespace ui {

using HKL = std::uint32_t;

inline constexpr HKL HKL_EN_US = 0x04090409;
inline constexpr HKL HKL_FR_FR = 0x040C040C;
inline constexpr HKL HKL_DE_DE = 0x04070407;

// Makes layout the active one and returns the one active before; returns 0 and changes nothing
// for a layout the program does not know. flags are accepted for the caller's sake and not used.
HKL ActivateKeyboardLayout(HKL layout, unsigned flags);
HKL GetKeyboardLayout();

// Tells who wants to know that the active layout changed.
class TKeyboardLayoutNotifier : public QObject {
    Q_OBJECT
public:
    static TKeyboardLayoutNotifier* Instance();

signals:
    void Changed(ui::HKL layout);
};

} // namespace ui
