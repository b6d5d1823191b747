#include "glowtouch/TGlowButton.h"

#include "glowtouch/PaintGlow.h"

namespace glowtouch {

void TGlowButton::DoTouch(const touch::TOUCHINPUT& input, ui::TPoint)
{
    if (input.dwFlags & touch::TOUCHEVENTF_DOWN) {
        State = dsPressed;
        ID = static_cast<std::int32_t>(input.dwID);
        if (OnClick) {
            OnClick(this);
            // A handler that lets pending messages run may have handled this finger's up inside the
            // click, before the click set its states: the up then still has the last word.
            if (ID == -1)
                State = dsNormal;
        }
    } else if (input.dwFlags & touch::TOUCHEVENTF_UP) {
        // Compared as 64-bit numbers, so that no touch id can pass for -1.
        if (ID >= 0 && std::int64_t(ID) == std::int64_t(input.dwID)) {
            State = dsNormal;
            ID = -1;
        }
    }
}

void TGlowButton::Paint(ui::TDirect2DCanvas& canvas) const
{
    if (!Visible)
        return;
    ui::TRect rect = ClientRect();
    canvas.Brush().SetStyle(ui::bsClear);
    canvas.Pen().SetColor(OuterFrameColors[State]);
    rect.Right -= 1;
    rect.Bottom -= 1;
    canvas.RoundRect(rect, 15, 15);

    canvas.Pen().SetColor(InnerFrameColors[State]);
    canvas.Brush().SetStyle(ui::bsClear);
    rect.Inflate(-1, -1);
    canvas.RoundRect(rect, 14, 14);

    // No font size or face of its own: the caption is written in the canvas font as it is.
    canvas.Pen().SetColor(CaptionColors[State]);
    canvas.Font().SetColor(CaptionColors[State]);
    int cx = Left + Width / 2;
    int cy = Top + Height / 2;
    canvas.TextOut(cx - canvas.TextWidth(Caption) / 2, cy - canvas.TextHeight(Caption) / 2, Caption);

    if (State == dsPressed)
        PaintGlow(canvas, cx, cy, float(Alpha), Radius, Color);
}

QRect TGlowButton::PaintedRect(ui::TDirect2DCanvas& canvas) const
{
    if (!Visible)
        return {};
    QRect rect(Left, Top, Width, Height);
    int cx = Left + Width / 2;
    int cy = Top + Height / 2;
    int textWidth = canvas.TextWidth(Caption), textHeight = canvas.TextHeight(Caption);
    rect |= QRect(cx - textWidth / 2, cy - textHeight / 2, textWidth, textHeight).adjusted(-2, -2, 2, 2);
    if (State == dsPressed)
        rect |= QRect(QPoint(cx - Radius, cy - Radius), QPoint(cx + Radius, cy + Radius))
                    .adjusted(-1, -1, 1, 1);
    return rect;
}

} // namespace glowtouch
