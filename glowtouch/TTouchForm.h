#pragma once

// The glow demo's full-screen window. Every finger drags a glowing spot that drifts on with inertia
// after the finger lifts; four glowing buttons close the window, show the on-screen keyboard with
// an edit box for the caption of the last-touched spot, and switch the keyboard layout between
// English and French. A 10 ms timer fades the spots, steps their inertia and draws the frame at
// once, with a frame counter in the corner.
//
// The window takes raw touch input: each touch message is routed record by record to a button, or
// to the spot of that finger, or to the spot under the finger, or to a new spot. The left mouse
// button stands in for one more finger (touch id 0) on desktops without a touch screen.

#include "glowtouch/TGlowButton.h"
#include "glowtouch/TGlowSpot.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"
#include "touch/TTouchMessage.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QTimer;

namespace Ui {
class TTouchForm;
}
namespace ui {
class TTouchKeyboard;
}

namespace glowtouch {

// Every spot in creation order; the list keeps a reference to each.
using TGlowSpotList = std::vector<touch::RefPtr<TGlowSpot>>;
using TGlowButtonList = std::vector<std::unique_ptr<TGlowButton>>;

class TTouchForm : public QWidget {
public:
    // Milliseconds since some fixed moment, wrapping around at 2^32.
    using TTickCount = std::function<std::uint32_t()>;

    explicit TTouchForm(QWidget* parent = nullptr);
    ~TTouchForm() override;

    ui::TDirect2DCanvas* Canvas() const { return FCanvas.get(); }
    void SetCanvas(std::unique_ptr<ui::TDirect2DCanvas> canvas) { FCanvas = std::move(canvas); }

    const TGlowSpotList& Spots() const { return FSpots; }
    const TGlowButtonList& Buttons() const { return FButtons; }
    TGlowButton* CloseButton() const { return FCloseButton; }
    TGlowButton* KeyboardButton() const { return FKeyboardButton; }
    TGlowButton* EnglishButton() const { return FEnglishButton; }
    TGlowButton* FrenchButton() const { return FFrenchButton; }
    // The spot that the last touch routed to a spot reached; nullptr before the first.
    TGlowSpot* Spot() const { return FSpot; }
    int FPS() const { return FFPS; }

    QLineEdit* Edit1() const;
    ui::TTouchKeyboard* TouchKeyboard1() const;
    QTimer* Timer1() const { return FTimer1; }

    // The tick count that the frame counter measures with.
    void SetTickCount(TTickCount tickCount) { FTickCount = std::move(tickCount); }

    TGlowButton* ButtonAt(ui::TPoint point) const;
    TGlowSpot* SpotAt(ui::TPoint point) const;
    TGlowSpot* SpotByTouchID(std::uint32_t id) const;
    ui::TPoint TouchPointToPoint(const touch::TOUCHINPUT& input) const;

    void UpdateSpots();
    void Timer1Timer();
    // Draws one frame on the canvas: background, spots, buttons, frame counter.
    void Paint();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void CreateWnd();
    TGlowButton* AddButton(const QString& caption, ui::TRect rect, TDrawState state, bool visible,
        void (TTouchForm::*handler)(TGlowButton*));

    void FormShow();
    void FormClose();
    void FormKeyPress(QChar& key);
    void Edit1Change();
    bool KeyPreview(QKeyEvent* event);
    bool EditTouch(QEvent* event);

    void WMTouch(touch::TTouchMessage& message);
    void RouteTouch(const touch::TOUCHINPUT& input);
    void SendMouseTouch(QMouseEvent* event, std::uint32_t flags);

    void CloseButtonClick(TGlowButton* sender);
    void KeyboardButtonClick(TGlowButton* sender);
    void EnglishButtonClick(TGlowButton* sender);
    void FrenchButtonClick(TGlowButton* sender);

    std::unique_ptr<Ui::TTouchForm> FUi;
    QTimer* FTimer1;
    TTickCount FTickCount;
    bool FKeyPreview = false;

    std::unique_ptr<ui::TDirect2DCanvas> FCanvas;
    std::int32_t FFPS = 0;
    std::int32_t FFrames = 0;
    std::uint32_t FStartTime = 0;
    TGlowSpotList FSpots;
    TGlowButtonList FButtons;
    TGlowButton* FCloseButton = nullptr;
    TGlowButton* FKeyboardButton = nullptr;
    TGlowButton* FEnglishButton = nullptr;
    TGlowButton* FFrenchButton = nullptr;
    TGlowSpot* FSpot = nullptr;
};

} // namespace glowtouch
