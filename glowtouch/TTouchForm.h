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
//
// The form's client pixels are the screen's device pixels at any scale factor: spots, buttons,
// counter, edit box and keyboard keep their designed places and sizes in them, and touch points
// in physical pixels are client points as they are.
//
// Each tick draws only what changed since the frame last showed it (the old and new rectangles of
// every spot, button or counter that looks different), straight into the window's pixels, in bands
// on all cores; with nothing moving and no spots only the counter is drawn, once a second.

#include "glowtouch/TGlowButton.h"
#include "glowtouch/TGlowSpot.h"
#include "platform/ui/canvas/TBandRenderer.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"
#include "touch/TTouchMessage.h"

#include <QByteArray>
#include <QRect>
#include <QRegion>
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
    // Draws the frame (background, spots, buttons, frame counter) in the region, in logical pixels,
    // of the window's paint under way: into the window's own pixels when they are an image, else
    // (a grab, say) through Canvas().
    void Paint(const QRegion& region);

    // The client size in device pixels: the form's own coordinates.
    QSize ClientSize() const;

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
    // How one spot, button or the counter looked when the frame last showed it, and where.
    struct TShown {
        QByteArray Look;
        QRect Bounds;
    };

    void CreateWnd();
    void PlaceControls();
    // Every item of the frame as it would be drawn now: the spots, the buttons, the counter.
    std::vector<TShown> FrameItems();
    QString CounterText() const;
    // The area, in device pixels, where the frame now differs from what was last shown.
    QRegion TakeChangedArea();
    void PaintFrame(ui::TDirect2DCanvas& canvas, const QRect& rect, const std::vector<TShown>& items) const;
    QRect ToDevice(const QRect& logical) const;
    QRect ToLogical(const QRect& device) const;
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

    std::vector<TShown> FShown;
    // True while the tick's repaint runs, when FShown is what the frame is to show.
    bool FShownIsCurrent = false;
    std::unique_ptr<ui::TBandRenderer> FBands;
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
