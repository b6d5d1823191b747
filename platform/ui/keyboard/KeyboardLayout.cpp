/*
 * Holds one layout handle for the whole program and replaces it only with a known one, signalling
 * after the swap, so that a directly connected slot calling GetKeyboardLayout() already gets the
 * new layout.
 */
#include "platform/ui/keyboard/KeyboardLayout.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ui {

namespace {

constexpr std::array KnownLayouts { HKL_EN_US, HKL_FR_FR, HKL_DE_DE };

HKL gActiveLayout = HKL_EN_US;

} // namespace

HKL ActivateKeyboardLayout(HKL layout, unsigned)
{
    if (std::find(KnownLayouts.begin(), KnownLayouts.end(), layout) == KnownLayouts.end())
        return 0;
    HKL previous = std::exchange(gActiveLayout, layout);
    // Activating the layout that is already active returns it and sends no signal.
    if (previous != layout)
        emit TKeyboardLayoutNotifier::Instance()->Changed(layout);
    return previous;
}

HKL GetKeyboardLayout()
{
    return gActiveLayout;
}

TKeyboardLayoutNotifier* TKeyboardLayoutNotifier::Instance()
{
    static TKeyboardLayoutNotifier notifier;
    return &notifier;
}

} // namespace ui
