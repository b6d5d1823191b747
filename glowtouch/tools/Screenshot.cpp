// Puts the glow demo on screen with a few spots made by synthetic touches, one of them captioned
// through the on-screen keyboard, and captures the screen with ImageMagick's import. Run it under
// Xvfb: tools/glowtouch-screenshot docs/glowtouch.png

#include "glowtouch/TTouchForm.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/keyboard/TTouchKeyboard.h"

#include <QLineEdit>
#include <QPointingDevice>
#include <QProcess>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

void Tap(glowtouch::TTouchForm& form, QPointingDevice* device, QPoint at)
{
    QTest::touchEvent(&form, device).press(7, at, &form);
    QTest::touchEvent(&form, device).release(7, at, &form);
}

void TypeOnKeyboard(glowtouch::TTouchForm& form, QPointingDevice* device, const QString& text)
{
    auto* keyboard = form.TouchKeyboard1();
    for (QChar character : text)
        for (const auto& cap : keyboard->Caps())
            if (keyboard->CaptionOf(cap) == QString(character)) {
                Tap(form, device, keyboard->mapTo(&form, cap.Rect.center().toPoint()));
                break;
            }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    ui::TApplication application(argc, argv);
    std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    glowtouch::TTouchForm form;
    form.show();
    // Without a window manager nothing activates the window, and keys go to the active one only.
    form.activateWindow();
    if (!QTest::qWaitForWindowExposed(&form) || !QTest::qWaitForWindowActive(&form))
        return 1;

    // Three spots left where the fingers lifted, one dragged a little, two held by fingers.
    for (QPoint at : { QPoint(900, 230), QPoint(1120, 600), QPoint(760, 640) })
        Tap(form, device.get(), at);
    QTest::touchEvent(&form, device.get()).press(1, { 400, 560 }, &form);
    for (int step = 1; step <= 5; ++step) {
        QTest::qWait(20);
        QTest::touchEvent(&form, device.get()).move(1, QPoint(400 + 4 * step, 560), &form);
    }
    QTest::touchEvent(&form, device.get()).release(1, { 420, 560 }, &form);
    QTest::touchEvent(&form, device.get()).press(2, { 1050, 400 }, &form).press(3, { 560, 470 }, &form);

    // The keyboard for the last-touched spot, and a caption typed on it.
    Tap(form, device.get(), { 190, 690 });
    Tap(form, device.get(), form.Edit1()->geometry().center());
    TypeOnKeyboard(form, device.get(), "glow");
    // Past the first full second, so that the counter shows the frame rate.
    QTest::qWait(1500);

    int status = QProcess::execute("import", { "-window", "root", QString::fromLocal8Bit(argv[1]) });
    return status == 0 ? 0 : 1;
}
