#include "glowtouch/SwitchKeyboardLayout.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/keyboard/KeyboardLayout.h"

#include <QCoreApplication>
#include <array>

namespace glowtouch {

namespace {

struct TLayoutName {
    const char* Name;
    ui::HKL Layout;
};

constexpr std::array KeyboardLayouts {
    TLayoutName { "en-US", 0x04090409 },
    TLayoutName { "fr-FR", 0x040C040C },
    TLayoutName { "de-DE", 0x04070407 },
};

} // namespace

void SwitchKeyboardLayout(const QString& name)
{
    for (const auto& [layoutName, layout] : KeyboardLayouts) {
        if (name.compare(QLatin1String(layoutName), Qt::CaseInsensitive) != 0)
            continue;
        ui::ActivateKeyboardLayout(layout, 0);
        QCoreApplication::processEvents();
        return;
    }
    throw rtl::EArgumentException("Unknown keyboard layout: " + name.toStdString());
}

} // namespace glowtouch
