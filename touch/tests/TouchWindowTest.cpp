// Runs with QT_SCALE_FACTOR=2: one logical pixel is two physical ones.
#include "touch/TouchWindow.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/application/TApplication.h"
#include "touch/TTouchMessage.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace touch {
namespace {

// A window in the style of the touch programs: registered for touch, touch messages in event().
class TTouchTarget : public QWidget {
public:
    TTouchTarget()
    {
        resize(400, 300);
        move(30, 40);
        RegisterTouchWindow(this, 0);
        // Installed after the adapter, so it sees each touch event first.
        TimeRecorder.Target = this;
        installEventFilter(&TimeRecorder);
    }

    // Touch messages leave through WMTouch, whose result becomes the answer to the sender: true
    // for handled. Other events are counted if they come from the mouse and then get Qt's usual
    // processing.
    bool event(QEvent* event) override
    {
        if (auto* message = TTouchMessage::From(event))
            return WMTouch(*message);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            ++MouseEvents;
            break;
        default:
            break;
        }
        return QWidget::event(event);
    }

    // One entry per message received, in order; Handles has the matching handle at the same index.
    // The records are kept as copies since they cannot be read once the handle is closed.
    std::vector<std::vector<TOUCHINPUT>> Messages;
    std::vector<HTOUCHINPUT> Handles;
    // Switches that a test sets to choose what WMTouch does after recording: handle the message,
    // pass it to the base class, throw or unregister the window.
    bool HandleMessages = true;
    bool Throw = false;
    bool UnregisterInHandler = false;
    int MouseEvents = 0;

    struct TTimeRecorder : QObject {
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // The cast is valid only for pointer events. Mouse events count as such too, so a
            // synthesized one would also add a time. The stamp is cut to 32 bits to compare with
            // dwTime.
            if (watched == Target && event->isPointerEvent())
                Times.push_back(static_cast<std::uint32_t>(static_cast<QPointerEvent*>(event)->timestamp()));
            // False passes the event on, so recording does not keep it from the adapter.
            return false;
        }
        QObject* Target = nullptr;
        std::vector<std::uint32_t> Times;
    } TimeRecorder;

private:
    // Records the message before acting on the switches, so a test can look at it even when the
    // handler throws. Only the handled path closes the handle here; after a throw or the base
    // class call, the tests check that it was closed elsewhere.
    bool WMTouch(TTouchMessage& message)
    {
        std::vector<TOUCHINPUT> inputs(message.InputCount());
        GetTouchInputInfo(message.InputHandle(), message.InputCount(), inputs.data(), sizeof(TOUCHINPUT));
        Messages.push_back(inputs);
        Handles.push_back(message.InputHandle());
        if (Throw)
            throw rtl::EInvalidOperation("touch handler failed");
        if (UnregisterInHandler)
            UnregisterTouchWindow(this);
        if (!HandleMessages)
            return QWidget::event(&message);
        CloseTouchInputHandle(message.InputHandle());
        return true;
    }
};

class TouchWindowTest : public testing::Test {
protected:
    // One touch device serves the whole suite, so a test lifts the fingers it pressed before it
    // ends.
    static void SetUpTestSuite() { Device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen); }

    void SetUp() override
    {
        Window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Window));
        ASSERT_DOUBLE_EQ(Window.devicePixelRatioF(), 2.0) << "the test runs at a scale factor of 2";
    }

    // Where a window point lies in hundredths of a physical screen pixel.
    std::pair<std::int32_t, std::int32_t> Physical(QPoint windowPoint) const
    {
        QPoint global = Window.mapToGlobal(windowPoint);
        // 200 is 2 physical pixels per logical one times 100 hundredths: a global point (40, 60)
        // becomes (8000, 12000). It holds only at the scale factor that SetUp checks.
        return { global.x() * 200, global.y() * 200 };
    }

    void ExpectAt(const TOUCHINPUT& input, QPoint windowPoint) const
    {
        auto [x, y] = Physical(windowPoint);
        EXPECT_EQ(input.x, x);
        EXPECT_EQ(input.y, y);
    }

    static inline QPointingDevice* Device = nullptr;
    TTouchTarget Window;
};

TEST_F(TouchWindowTest, RegisteringMakesTheWindowAcceptTouch)
{
    EXPECT_TRUE(IsTouchWindow(&Window));
    EXPECT_TRUE(Window.testAttribute(Qt::WA_AcceptTouchEvents));
    EXPECT_TRUE(RegisterTouchWindow(&Window)) << "a second registration is harmless";
    // One call undoes both registrations, so they are not counted; the second unregister below
    // finds nothing and returns false.
    EXPECT_TRUE(UnregisterTouchWindow(&Window));
    EXPECT_FALSE(IsTouchWindow(&Window));
    EXPECT_FALSE(Window.testAttribute(Qt::WA_AcceptTouchEvents));
    EXPECT_FALSE(UnregisterTouchWindow(&Window));
    QTest::touchEvent(&Window, Device).press(0, QPoint(5, 5));
    QTest::touchEvent(&Window, Device).release(0, QPoint(5, 5));
    EXPECT_TRUE(Window.Messages.empty());
}

TEST_F(TouchWindowTest, OneFingerBecomesDownMoveUpRecords)
{
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 20));
    // Puts time between the stamps of down and move; the check below asks for 15 ms, a little less
    // than the wait.
    QTest::qWait(20);
    QTest::touchEvent(&Window, Device).move(0, QPoint(31, 42));
    // Lifts at a point no move reported, so the up record must carry its own position.
    QTest::touchEvent(&Window, Device).release(0, QPoint(33, 44));
    ASSERT_EQ(Window.Messages.size(), 3u);
    for (const auto& message : Window.Messages)
        ASSERT_EQ(message.size(), 1u);
    const auto& down = Window.Messages[0][0];
    const auto& move = Window.Messages[1][0];
    const auto& up = Window.Messages[2][0];
    EXPECT_EQ(down.dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE);
    EXPECT_EQ(move.dwFlags, TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE);
    EXPECT_EQ(up.dwFlags, TOUCHEVENTF_UP);
    ExpectAt(down, QPoint(10, 20));
    ExpectAt(move, QPoint(31, 42));
    ExpectAt(up, QPoint(33, 44));
    // Qt's point id is 0 here, so the record's id cannot be that number taken over as it is.
    EXPECT_NE(down.dwID, 0u);
    EXPECT_EQ(move.dwID, down.dwID);
    EXPECT_EQ(up.dwID, down.dwID);
    // dwTime is the event's time stamp in milliseconds.
    ASSERT_EQ(Window.TimeRecorder.Times.size(), 3u);
    EXPECT_EQ(down.dwTime, Window.TimeRecorder.Times[0]);
    EXPECT_EQ(up.dwTime, Window.TimeRecorder.Times[2]);
    EXPECT_GE(move.dwTime - down.dwTime, 15u);
    EXPECT_EQ(Window.MouseEvents, 0) << "touch must not turn into mouse events";
}

TEST_F(TouchWindowTest, EachTouchEventIsOneMessageOfAllItsFingersInOrder)
{
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 10)).press(1, QPoint(100, 50));
    // A move to the same point stands for a stationary finger.
    QTest::touchEvent(&Window, Device).move(0, QPoint(10, 10)).move(1, QPoint(120, 60));
    QTest::touchEvent(&Window, Device).move(0, QPoint(10, 10)).release(1, QPoint(120, 60));
    // Finger 1 is up, so its id is free for finger 2, while finger 0 is held.
    QTest::touchEvent(&Window, Device).press(2, QPoint(200, 200)).move(0, QPoint(12, 10));
    QTest::touchEvent(&Window, Device).release(0, QPoint(12, 10)).release(2, QPoint(200, 200));
    ASSERT_EQ(Window.Messages.size(), 5u);
    for (const auto& message : Window.Messages)
        ASSERT_EQ(message.size(), 2u);

    const auto& first = Window.Messages[0];
    EXPECT_EQ(first[0].dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE);
    EXPECT_EQ(first[1].dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE);
    ExpectAt(first[0], QPoint(10, 10));
    ExpectAt(first[1], QPoint(100, 50));
    const std::uint32_t a = first[0].dwID, b = first[1].dwID;
    EXPECT_NE(a, b);

    EXPECT_EQ(Window.Messages[1][0].dwID, a);
    EXPECT_EQ(Window.Messages[1][1].dwID, b);
    ExpectAt(Window.Messages[1][1], QPoint(120, 60));
    EXPECT_EQ(Window.Messages[2][1].dwFlags, TOUCHEVENTF_UP);
    EXPECT_EQ(Window.Messages[2][1].dwID, b);

    // A finger that lands after another lifted may get that finger's id; the held one keeps its own.
    std::uint32_t c = 0;
    // The order of the two records is left open here, so the flags tell the new finger from the
    // held one.
    for (const auto& input : Window.Messages[3]) {
        if (input.dwFlags & TOUCHEVENTF_DOWN)
            c = input.dwID;
        else
            EXPECT_EQ(input.dwID, a);
    }
    EXPECT_EQ(c, b);
    for (const auto& input : Window.Messages[4])
        EXPECT_EQ(input.dwFlags, TOUCHEVENTF_UP);
}

TEST_F(TouchWindowTest, ATouchThatLandsOnAChildControlIsTheControls)
{
    // The control does not ask for touch, so Qt offers it the touch as mouse events. The override
    // leaves the press accepted, which keeps it from going on to the window.
    struct TControl : QWidget {
        using QWidget::QWidget;
        void mousePressEvent(QMouseEvent*) override { ++Presses; }
        int Presses = 0;
    } control(&Window);
    control.setGeometry(200, 100, 100, 50);
    control.show();
    QTest::touchEvent(&Window, Device).press(0, QPoint(250, 120));
    QTest::touchEvent(&Window, Device).release(0, QPoint(250, 120));
    EXPECT_TRUE(Window.Messages.empty());
    EXPECT_EQ(control.Presses, 1) << "the control gets the touch as a mouse press";

    control.hide();
    QTest::touchEvent(&Window, Device).press(0, QPoint(250, 120));
    QTest::touchEvent(&Window, Device).release(0, QPoint(250, 120));
    EXPECT_EQ(Window.Messages.size(), 2u) << "a hidden control takes no touch";
}

TEST_F(TouchWindowTest, AnUnhandledMessageIsClosedByDefaultProcessing)
{
    // WMTouch now returns what QWidget::event makes of the message and closes nothing itself.
    Window.HandleMessages = false;
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 10));
    QTest::touchEvent(&Window, Device).release(0, QPoint(10, 10));
    ASSERT_EQ(Window.Handles.size(), 2u);
    for (auto handle : Window.Handles)
        EXPECT_FALSE(IsTouchInputHandleOpen(handle));
    EXPECT_EQ(Window.MouseEvents, 0);
}

TEST_F(TouchWindowTest, AnErrorInTheHandlerIsReportedAndTheHandleStillClosed)
{
    QString shown;
    // The presenter refers to the local shown, so it has to be taken out again before the test
    // ends.
    ui::TApplication::Instance()->SetErrorPresenter([&](const QString& text) { shown = text; });
    Window.Throw = true;
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 10));
    Window.Throw = false;
    QTest::touchEvent(&Window, Device).release(0, QPoint(10, 10));
    ui::TApplication::Instance()->SetErrorPresenter({});
    EXPECT_EQ(shown, "touch handler failed");
    ASSERT_EQ(Window.Handles.size(), 2u);
    // The handler threw before its own close, so the delivery must have closed the handle.
    EXPECT_FALSE(IsTouchInputHandleOpen(Window.Handles[0]));
}

TEST_F(TouchWindowTest, ACancelledTouchLiftsEveryFingerWhereItWasLastSeen)
{
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 10)).press(1, QPoint(60, 70));
    QTest::touchEvent(&Window, Device).move(0, QPoint(15, 10)).move(1, QPoint(60, 70));
    // The cancel event is built without touch points, so the positions of the up records can only
    // come from what was seen earlier: (15, 10) and (60, 70).
    QTouchEvent cancel(QEvent::TouchCancel, Device);
    QCoreApplication::sendEvent(&Window, &cancel);
    ASSERT_EQ(Window.Messages.size(), 3u);
    const auto& lifted = Window.Messages[2];
    ASSERT_EQ(lifted.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(lifted[i].dwFlags, TOUCHEVENTF_UP);
        EXPECT_EQ(lifted[i].dwID, Window.Messages[1][i].dwID);
        EXPECT_EQ(lifted[i].x, Window.Messages[1][i].x);
        EXPECT_EQ(lifted[i].y, Window.Messages[1][i].y);
    }
    // What Qt still reports of the cancelled fingers is dropped.
    QTest::touchEvent(&Window, Device).move(0, QPoint(20, 10)).release(1, QPoint(60, 70));
    // Finger 0 is still down for Qt until this release; a press after it starts a new touch.
    QTest::touchEvent(&Window, Device).release(0, QPoint(20, 10));
    EXPECT_EQ(Window.Messages.size(), 3u);
    // Their ids are free again.
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 10));
    ASSERT_EQ(Window.Messages.size(), 4u);
    EXPECT_EQ(Window.Messages[3][0].dwFlags, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE);
    EXPECT_EQ(Window.Messages[3][0].dwID, Window.Messages[0][0].dwID);
    QTest::touchEvent(&Window, Device).release(0, QPoint(10, 10));
}

TEST_F(TouchWindowTest, TheHandlerMayUnregisterTheWindow)
{
    // As a form that closes from a button under the finger does.
    Window.UnregisterInHandler = true;
    // The window is unregistered while its message is still being delivered. The handler can still
    // close the handle afterwards, and the release no longer makes a message.
    QTest::touchEvent(&Window, Device).press(0, QPoint(10, 10));
    EXPECT_FALSE(IsTouchWindow(&Window));
    QTest::touchEvent(&Window, Device).release(0, QPoint(10, 10));
    EXPECT_EQ(Window.Messages.size(), 1u);
    EXPECT_FALSE(IsTouchInputHandleOpen(Window.Handles[0]));
}

TEST_F(TouchWindowTest, SendTouchMessageDeliversRecordsAsTheyAre)
{
    TOUCHINPUT input {};
    // The records are sent without a Qt touch event behind them; this id and the odd x would show
    // up any renumbering or rescaling on the way.
    input.dwID = 0xFFFFFFFF;
    input.dwFlags = TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE;
    input.x = 12345;
    EXPECT_TRUE(SendTouchMessage(&Window, { input }));
    ASSERT_EQ(Window.Messages.size(), 1u);
    // A bytewise comparison works because the record has no padding.
    EXPECT_EQ(std::memcmp(&Window.Messages[0][0], &input, sizeof input), 0);
    Window.HandleMessages = false;
    // The result is the handler's answer, now false, and the handle is closed all the same.
    EXPECT_FALSE(SendTouchMessage(&Window, { input }));
    EXPECT_FALSE(IsTouchInputHandleOpen(Window.Handles[1]));
}

TEST_F(TouchWindowTest, PhysicalPointsTurnBackIntoLogicalOnes)
{
    QTest::touchEvent(&Window, Device).press(0, QPoint(50, 60));
    QTest::touchEvent(&Window, Device).release(0, QPoint(50, 60));
    ASSERT_FALSE(Window.Messages.empty());
    const auto& input = Window.Messages[0][0];
    // Whole physical pixels from hundredths. At factor 2 a global 80 gives 16000, then 160, and
    // halves back to 80 without rounding, so both directions can be compared exactly.
    QPoint point(input.x / 100, input.y / 100);
    ASSERT_TRUE(PhysicalToLogicalPoint(&Window, point));
    EXPECT_EQ(Window.mapFromGlobal(point), QPoint(50, 60));
    // The calls change point in place, so this one starts from the logical result above.
    ASSERT_TRUE(LogicalToPhysicalPoint(&Window, point));
    EXPECT_EQ(point, QPoint(input.x / 100, input.y / 100));
    EXPECT_FALSE(PhysicalToLogicalPoint(nullptr, point));
}

} // namespace
} // namespace touch
