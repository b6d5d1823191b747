#pragma once

// A rounded-rectangle touch button that glows while it is pressed. It turns pressed on a finger's
// down (and fires OnClick), and normal again when that same finger lifts.

#include "platform/ui/canvas/TColor.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"
#include "platform/ui/types/Types.h"
#include "touch/TouchInput.h"

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace glowtouch {

enum TDrawState { dsNormal, dsPressed, dsDisabled };

inline constexpr std::array<ui::TColor, 3> OuterFrameColors { 0x000000, 0xF0FBFF, 0xF0FBFF };
inline constexpr std::array<ui::TColor, 3> InnerFrameColors { 0x808080, 0x808080, 0x808080 };
inline constexpr std::array<ui::TColor, 3> CaptionColors { 0xFFFFFF, 0x000000, 0x808080 };

class TGlowButton {
public:
    using TNotifyEvent = std::function<void(TGlowButton* Sender)>;

    std::int32_t Radius = 60;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    long double Alpha = 1.0L;
    QString Caption;
    TNotifyEvent OnClick;
    bool Visible = true;
    std::int32_t ID = -1;
    TDrawState State = dsNormal;
    ui::TColor Color = 0xFFFFFF;

    // (Left, Top) to (Left + Width, Top + Height), right and bottom exclusive.
    ui::TRect ClientRect() const { return { Left, Top, Left + Width, Top + Height }; }

    void DoTouch(const touch::TOUCHINPUT& input, ui::TPoint point);
    void Paint(ui::TDirect2DCanvas& canvas) const;
    // Where Paint draws, the caption measured in the canvas's present font; empty while hidden.
    QRect PaintedRect(ui::TDirect2DCanvas& canvas) const;
};

} // namespace glowtouch
