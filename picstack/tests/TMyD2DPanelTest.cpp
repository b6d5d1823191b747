#include "picstack/TMyD2DPanel.h"

#include "platform/ui/canvas/ID2D1HwndRenderTarget.h"
#include "touch/TouchWindow.h"
#include "touch/tests/TouchRecords.h"

#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace picstack;

using touch::test::Record;

class TMyD2DPanelTest : public testing::Test {
protected:
    TMyD2DPanelTest() { FPanel.resize(320, 240); }

    void Show()
    {
        FPanel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&FPanel));
    }

    ui::D2D1_SIZE_U TargetSize() const { return FPanel.Canvas()->RenderTarget()->GetPixelSize(); }

    TMyD2DPanel FPanel { nullptr };
};

TEST_F(TMyD2DPanelTest, MakesItsCanvasWithTheWindowAndThenAsksForDeviceResources)
{
    int created = 0;
    FPanel.SetOnCreateDeviceResources([&](QObject* sender) {
        EXPECT_EQ(sender, &FPanel);
        ASSERT_NE(FPanel.Canvas(), nullptr);
        EXPECT_EQ(TargetSize().width, 320u);
        ++created;
    });
    FPanel.resize(300, 200); // before the canvas: nothing to resize
    FPanel.resize(320, 240);
    EXPECT_EQ(FPanel.Canvas(), nullptr);

    Show();
    FPanel.HandleNeeded(); // once made, not again

    EXPECT_EQ(created, 1);
    EXPECT_TRUE(touch::IsTouchWindow(&FPanel));
}

TEST_F(TMyD2DPanelTest, TheRenderTargetFollowsTheClientSize)
{
    Show();
    FPanel.resize(500, 150);
    EXPECT_EQ(TargetSize().width, 500u);
    EXPECT_EQ(TargetSize().height, 150u);
}

TEST_F(TMyD2DPanelTest, EveryPaintIsOneDrawingAndShowsOnlyWhatOnPaintDraws)
{
    int painted = 0;
    FPanel.SetOnPaint([&](QObject* sender) {
        EXPECT_EQ(sender, &FPanel);
        ui::ID2D1RenderTarget* target = FPanel.Canvas()->RenderTarget();
        EXPECT_TRUE(target->IsDrawing());
        target->Clear(ui::D2D1ColorF(0, 0, 1, 1));
        ++painted;
    });
    Show();
    const int before = painted;
    FPanel.repaint();
    EXPECT_EQ(painted, before + 1);
    EXPECT_FALSE(FPanel.Canvas()->RenderTarget()->IsDrawing());
    EXPECT_EQ(FPanel.grab().toImage().pixelColor(10, 10), QColor(Qt::blue));
}

TEST_F(TMyD2DPanelTest, ATouchMessageRaisesOnTouchOnceWithAllItsRecordsInOrder)
{
    Show();
    std::vector<std::vector<touch::TOUCHINPUT>> calls;
    FPanel.SetOnTouch([&](QObject* sender, TTouchPoints points, bool& handled) {
        EXPECT_EQ(sender, &FPanel);
        EXPECT_FALSE(handled);
        calls.emplace_back(points.begin(), points.end());
        handled = true;
    });
    const std::vector<touch::TOUCHINPUT> sent { Record(3, touch::TOUCHEVENTF_DOWN, 100, 200),
        Record(1, touch::TOUCHEVENTF_MOVE, 300, 400), Record(2, touch::TOUCHEVENTF_UP, 500, 600) };

    const bool closedByPanel = touch::SendTouchMessage(&FPanel, sent);

    EXPECT_TRUE(closedByPanel);
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[0][i].dwID, sent[i].dwID);
        EXPECT_EQ(calls[0][i].x, sent[i].x);
    }
}

TEST_F(TMyD2DPanelTest, AnUnhandledTouchMessageGoesToDefaultProcessing)
{
    Show();
    const std::vector<touch::TOUCHINPUT> sent { Record(1, touch::TOUCHEVENTF_DOWN, 100, 100) };
    EXPECT_FALSE(touch::SendTouchMessage(&FPanel, sent)); // no handler

    FPanel.SetOnTouch([](QObject*, TTouchPoints, bool&) {});
    EXPECT_FALSE(touch::SendTouchMessage(&FPanel, sent)); // a handler that leaves it unhandled
}

struct MouseCall {
    std::string what;
    TMouseButton button;
    TShiftState shift;
    QPoint at;
    bool fromTouch;
};

class TMyD2DPanelMouse : public TMyD2DPanelTest {
protected:
    TMyD2DPanelMouse()
    {
        FPanel.SetOnMouseDown([this](QObject*, TMouseButton b, TShiftState s, int x, int y) {
            FCalls.push_back({ "down", b, s, { x, y }, FPanel.MessageFromTouch() });
        });
        FPanel.SetOnMouseMove([this](QObject*, TShiftState s, int x, int y) {
            FCalls.push_back({ "move", mbLeft, s, { x, y }, FPanel.MessageFromTouch() });
        });
        FPanel.SetOnMouseUp([this](QObject*, TMouseButton b, TShiftState s, int x, int y) {
            FCalls.push_back({ "up", b, s, { x, y }, FPanel.MessageFromTouch() });
        });
        Show();
    }

    std::vector<MouseCall> FCalls;
};

TEST_F(TMyD2DPanelMouse, RaisesThePanelsMouseEventsWithButtonAndShiftState)
{
    QTest::mousePress(&FPanel, Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 20));
    QTest::mouseMove(&FPanel, QPoint(15, 25));
    QTest::mouseRelease(&FPanel, Qt::LeftButton, Qt::NoModifier, QPoint(15, 25));
    QTest::mousePress(&FPanel, Qt::RightButton, Qt::NoModifier, QPoint(30, 40));

    ASSERT_EQ(FCalls.size(), 4u);
    EXPECT_EQ(FCalls[0].what, "down");
    EXPECT_EQ(FCalls[0].button, mbLeft);
    EXPECT_EQ(FCalls[0].shift, TShiftState(ssLeft | ssShift));
    EXPECT_EQ(FCalls[0].at, QPoint(10, 20));
    EXPECT_EQ(FCalls[1].what, "move");
    EXPECT_TRUE(FCalls[1].shift.testFlag(ssLeft));
    EXPECT_EQ(FCalls[1].at, QPoint(15, 25));
    EXPECT_EQ(FCalls[2].what, "up");
    EXPECT_FALSE(FCalls[2].shift.testFlag(ssLeft));
    EXPECT_EQ(FCalls[3].button, mbRight);
    EXPECT_EQ(FCalls[3].shift, TShiftState(ssRight));
}

TEST_F(TMyD2DPanelMouse, TheSecondPressOfADoubleClickCarriesSsDouble)
{
    // As the system sends it: press, release, the second press as a double click, release.
    QTest::mouseClick(&FPanel, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    QTest::mouseDClick(&FPanel, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    QTest::mouseRelease(&FPanel, Qt::LeftButton, Qt::NoModifier, QPoint(50, 60));
    std::vector<std::string> downs;
    for (const MouseCall& call : FCalls) {
        if (call.what == "down")
            downs.push_back(call.shift.testFlag(ssDouble) ? "double" : "single");
    }
    EXPECT_EQ(downs, (std::vector<std::string> { "single", "double" }));
}

TEST_F(TMyD2DPanelMouse, TellsWhenTheSystemMadeTheMouseEventFromTouch)
{
    QMouseEvent fromTouch(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
        FPanel.mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
        Qt::MouseEventSynthesizedBySystem);
    QApplication::sendEvent(&FPanel, &fromTouch);
    QTest::mouseRelease(&FPanel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    ASSERT_EQ(FCalls.size(), 2u);
    EXPECT_TRUE(FCalls[0].fromTouch);
    EXPECT_FALSE(FCalls[1].fromTouch);
}

TEST_F(TMyD2DPanelMouse, HearsMovesWithoutAButton)
{
    QTest::mouseMove(&FPanel, QPoint(70, 80));
    ASSERT_FALSE(FCalls.empty());
    EXPECT_EQ(FCalls.back().what, "move");
    EXPECT_FALSE(FCalls.back().shift.testFlag(ssLeft));
}

} // namespace
