#pragma once

#include "platform/ui/anchors/core/ScreenPlacement.h"

#include <QMargins>
#include <QObject>
#include <QWidget>

namespace ui {

// Keeps a top-level window reachable on a screen that is too small for its designed size, as a
// 780 x 553 form is on a 1920 x 1080 screen at scale factor 2 (960 x 540 logical pixels): when it
// is shown, PlaceOnScreen puts its frame inside the screen's available area, shrinking a
// resizable form (whose anchors then lay its controls out again). A window that fits is left
// where it is, and a maximized or full-screen one is the window manager's to place.
//
// The window manager's frame is known only once it has framed the window, after the show: when
// the frame first appears or changes the placement is made again, so that the title bar ends up
// below the top of the screen. A person's later moves and resizes are left alone.
//
// A child of the window, made after setupUi and the anchors.
class TScreenFit : public QObject {
public:
    explicit TScreenFit(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fit();
    QMargins FrameMargins() const;

    QWidget* FWindow; // the parent
    QMargins FPlacedWith; // the frame of the last placement
    bool FShown { false };
};

} // namespace ui
