#pragma once

// Colours of the class library: 32-bit values laid out $00BBGGRR, red in the low byte. A value
// whose high byte is $FF names a system colour (an entry of the widget palette) instead.

#include <QColor>
#include <cstdint>

namespace ui {

using TColor = std::uint32_t;

inline constexpr TColor clNone = 0x1FFFFFFF; // no colour at all: nothing is drawn
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clBlue = 0xFF0000;

inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnText = 0xFF000012;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
inline constexpr TColor clHighlightText = 0xFF00000E;

constexpr TColor RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return red | green << 8 | blue << 16;
}
constexpr std::uint8_t GetRValue(TColor color)
{
    return color & 0xFF;
}
constexpr std::uint8_t GetGValue(TColor color)
{
    return color >> 8 & 0xFF;
}
constexpr std::uint8_t GetBValue(TColor color)
{
    return color >> 16 & 0xFF;
}

// A system colour resolved to its RGB value through the application's palette; any other colour
// as it is.
TColor ColorToRGB(TColor color);

// The opaque Qt colour of a class-library colour; clNone gives a fully transparent colour.
QColor ColorToQColor(TColor color);

} // namespace ui
