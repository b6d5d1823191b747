#pragma once

// What the screen tests of the windowed programs check on every screen they run on (see
// project_add_screen_test): that a person can reach the whole window, and that a form shrunk to
// the screen still lays its controls out by their anchors.

#include "platform/ui/anchors/TAnchors.h"
#include "platform/ui/anchors/core/AnchorGeometry.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace ui::screentest {

inline std::string Text(const QRect& rect)
{
    return QString::asprintf("%d,%d %dx%d", rect.x(), rect.y(), rect.width(), rect.height()).toStdString();
}

// The screen the test runs on, as the program sees it (logical pixels).
inline std::string ScreenName()
{
    const QScreen& screen = *QGuiApplication::primaryScreen();
    return Text(screen.geometry()) + " at " + std::to_string(screen.devicePixelRatio());
}

// Shows the window as the program does and waits until it is on the screen.
inline void ShowAsTheProgramDoes(QWidget& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
}

// The whole frame, title bar included, lies in the screen's area for windows.
inline void ExpectFrameOnScreen(const QWidget& window)
{
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << Text(frame) << " outside " << Text(available) << " on " << ScreenName();
    EXPECT_GT(frame.top(), available.top() - 1) << "the title bar is above the screen";
}

// Every anchored control of `shown` is where its anchors put it for the window's present size,
// relative to `designed`: the same form, made and never shown.
inline void ExpectAnchoredAsDesigned(const QWidget& shown, const QWidget& designed)
{
    for (const QWidget* control : designed.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant anchors = control->property(TAnchors::Property);
        if (!anchors.isValid())
            continue;
        const QWidget* placed = shown.findChild<QWidget*>(control->objectName(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(placed, nullptr) << control->objectName().toStdString();
        const QRect d = control->geometry();
        const TAnchorBox box = AnchoredGeometry({ d.x(), d.y(), d.width(), d.height() },
            { designed.width(), designed.height() }, { shown.width(), shown.height() },
            TAnchorSet::Parse(anchors.toString().toStdString()));
        EXPECT_EQ(Text(placed->geometry()), Text(QRect(box.x, box.y, box.width, box.height)))
            << control->objectName().toStdString() << " on " << ScreenName();
    }
}

// The frame of `framed`, a control of `window`, is drawn on all four sides: midway along each, one
// of the outermost device pixels inside the control (as many as one logical pixel covers) is
// neither the window's background nor the control's own. A line the style put between device
// pixels is clipped away or painted over, and both colours show there.
inline void ExpectWholeFrame(QWidget& window, const QWidget& framed)
{
    const QImage image = window.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRectF device(QPointF(framed.mapTo(&window, QPoint(0, 0))) * ratio, QSizeF(framed.size()) * ratio);
    const int left = int(std::ceil(device.left() - 0.01));
    const int top = int(std::ceil(device.top() - 0.01));
    const int right = int(std::floor(device.right() + 0.01)) - 1;
    const int bottom = int(std::floor(device.bottom() + 0.01)) - 1;
    const QPoint middle = device.center().toPoint();
    const QRgb background = window.palette().color(QPalette::Window).rgb();
    const QRgb inside = framed.palette().color(QPalette::Base).rgb();
    struct TSide {
        const char* name;
        QPoint outermost;
        QPoint inwards;
    };
    const TSide sides[] = { { "left", { left, middle.y() }, { 1, 0 } },
        { "top", { middle.x(), top }, { 0, 1 } }, { "right", { right, middle.y() }, { -1, 0 } },
        { "bottom", { middle.x(), bottom }, { 0, -1 } } };
    for (const TSide& side : sides) {
        bool line = false;
        for (int depth = 0; depth < int(std::ceil(ratio)); ++depth) {
            const QRgb colour = image.pixel(side.outermost + depth * side.inwards);
            line = line || (colour != background && colour != inside);
        }
        EXPECT_TRUE(line) << framed.objectName().toStdString() << " has no " << side.name << " frame line on "
                          << ScreenName();
    }
}

// A picture with one upright edge, black left of `edge` and white from it on, saved as a JPEG of
// the best quality.
inline bool WriteEdgePicture(const QString& path, QSize size, int edge)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < edge; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 0));
    return picture.save(path, "JPEG", 100);
}

// How sharp the upright edge in `area` of `image` is, in the image's own (device) pixels: along the
// edge, row by row, the steepest gradient across it (the grey level's central difference), on
// average. An edge drawn pixel for pixel gives about 128 for black to white, with or without one
// pixel of grey between (where it falls inside a pixel); the same picture enlarged twice, by
// doubling its pixels or by smoothing, spreads it over twice the pixels and gives half that.
inline double EdgeSharpness(const QImage& image, const QRect& area)
{
    double total = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int steepest = 0;
        for (int x = area.left() + 1; x < area.right(); ++x)
            steepest
                = std::max(steepest, std::abs(qGray(image.pixel(x + 1, y)) - qGray(image.pixel(x - 1, y))));
        total += steepest / 2.0;
    }
    return total / area.height();
}

} // namespace ui::screentest
