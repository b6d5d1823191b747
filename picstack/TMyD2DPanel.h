#pragma once

// A panel whose client area is drawn only through its Direct2D canvas and which reports raw touch
// input. It makes the canvas with its window and then raises OnCreateDeviceResources, so that
// bitmaps and brushes can be made for the canvas's render target; every paint raises OnPaint
// between the canvas's BeginDraw and EndDraw; the render target follows the client size; and every
// touch message becomes one OnTouch call with all its records.
//
// It also raises the mouse events of a panel. While one of them runs, MessageFromTouch and
// MessageTime tell about the mouse event being handled, as the message's extra information and
// time would.

#include "picstack/Events.h"
#include "platform/ui/canvas/TDirect2DCanvas.h"

#include <QWidget>
#include <cstdint>
#include <memory>

class QMouseEvent;

namespace touch {
class TTouchMessage;
}

namespace picstack {

class TMyD2DPanel : public QWidget {
public:
    explicit TMyD2DPanel(QWidget* AOwner);
    // Frees the canvas first, then the components the panel owns.
    ~TMyD2DPanel() override;

    const TTouchEvent& OnTouch() const { return FOnTouch; }
    void SetOnTouch(TTouchEvent value) { FOnTouch = std::move(value); }
    // Null until the window exists.
    ui::TDirect2DCanvas* Canvas() const { return FCanvas.get(); }
    const TNotifyEvent& OnPaint() const { return FOnPaint; }
    void SetOnPaint(TNotifyEvent value) { FOnPaint = std::move(value); }
    const TNotifyEvent& OnCreateDeviceResources() const { return FOnCreateDeviceResources; }
    void SetOnCreateDeviceResources(TNotifyEvent value) { FOnCreateDeviceResources = std::move(value); }

    void SetOnMouseDown(TMouseEvent value) { FOnMouseDown = std::move(value); }
    void SetOnMouseMove(TMouseMoveEvent value) { FOnMouseMove = std::move(value); }
    void SetOnMouseUp(TMouseEvent value) { FOnMouseUp = std::move(value); }

    // Makes the window's canvas now if it does not exist yet; showing the panel does it otherwise.
    void HandleNeeded();

    // About the mouse event being handled: whether the system made it from touch or pen input, and
    // its time stamp in milliseconds.
    bool MessageFromTouch() const { return FMessageFromTouch; }
    std::uint32_t MessageTime() const { return FMessageTime; }

protected:
    bool event(QEvent* event) override;

private:
    void CreateWnd();
    void WMPaint();
    void WMSize(QSize size);
    void WMTouch(touch::TTouchMessage& message);
    void MouseMessage(QMouseEvent& event);

    TTouchEvent FOnTouch;
    std::unique_ptr<ui::TDirect2DCanvas> FCanvas;
    TNotifyEvent FOnPaint;
    TNotifyEvent FOnCreateDeviceResources;

    TMouseEvent FOnMouseDown;
    TMouseMoveEvent FOnMouseMove;
    TMouseEvent FOnMouseUp;
    bool FMessageFromTouch = false;
    std::uint32_t FMessageTime = 0;
};

} // namespace picstack
