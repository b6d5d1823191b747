/*
 * Turns class-library colours into plain RGB or Qt colours, looking system colours up in the
 * application's palette at every call, so a changed palette shows at the next conversion.
 */
#include "platform/ui/canvas/TColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace ui {

namespace {

constexpr TColor SystemColorFlag = 0xFF000000;

QPalette::ColorRole PaletteRole(TColor color)
{
    switch (color) {
    case clBtnText:
        return QPalette::ButtonText;
    case clWindow:
        return QPalette::Base;
    case clWindowText:
        return QPalette::Text;
    case clHighlight:
        return QPalette::Highlight;
    case clHighlightText:
        return QPalette::HighlightedText;
    default:
        // Reached by clBtnFace and by system values not listed above.
        return QPalette::Button;
    }
}

} // namespace

TColor ColorToRGB(TColor color)
{
    if ((color & SystemColorFlag) != SystemColorFlag)
        return color;
    QColor resolved = QGuiApplication::palette().color(PaletteRole(color));
    return RGB(resolved.red(), resolved.green(), resolved.blue());
}

QColor ColorToQColor(TColor color)
{
    // Tested first: ColorToRGB passes clNone ($1FFFFFFF) through unchanged, and its low three
    // bytes would come out as opaque white.
    if (color == clNone)
        return Qt::transparent;
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

} // namespace ui
