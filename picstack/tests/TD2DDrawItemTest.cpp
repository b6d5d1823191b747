/*
 * Checks a single picture item: its drawing and shadow, the points that hit it, the effect of
 * deltas on its transform, and the glide after a release. Most tests call the item's event methods
 * directly and read its state back, while the drawing tests read pixels from a 200 x 200 image
 * target. The hand-over tests use fake processors, which must be registered before the item is
 * constructed; the last test runs the real ones in real time. Glide steps come from a QTimer, so
 * tests that wait for them must keep the event loop running.
 */
#include "picstack/TD2DDrawItem.h"

#include "picstack/tests/FakeProcessors.h"
#include "platform/com/ComObject.h"
#include "platform/ui/canvas/TImageRenderTarget.h"
#include "platform/ui/d2d/D2DMatrix.h"
#include "platform/ui/d2ddraw/D2DDrawing.h"
#include "touch/tests/TouchRecords.h"

#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using namespace picstack;
using namespace ui;
using picstack::testing::TFakeProcessorScope;

std::shared_ptr<ID2D1Bitmap> SolidBitmap(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return std::make_shared<ID2D1Bitmap>(image);
}

// A delta that only moves, scales or turns about (x, y).
void Delta(TD2DDrawItem& item, float x, float y, float dx, float dy, float scale, float rotation)
{
    // The expansion and the five cumulative arguments get neutral values, 1 for the scale and 0
    // for the rest, so the result depends on this step's own values.
    item.ManipulationDelta(x, y, dx, dy, scale, 0, rotation, 0, 0, 1, 0, 0);
}

void ExpectPoint(D2D_POINT_2F actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3);
    EXPECT_NEAR(actual.y, y, 1e-3);
}

class TD2DDrawItemTest : public ::testing::Test {
protected:
    TD2DDrawItemTest()
    {
        // The hand-over tests compute their boundaries from this size.
        FOwner.resize(800, 600);
        ShadowBrush = FTarget->CreateSolidColorBrush(D2D1ColorF(0, 0, 0, 0.25f));
    }
    // ShadowBrush is not a member of the fixture and would outlive it. It was made by FTarget, so
    // it is let go before FCanvas frees that target.
    ~TD2DDrawItemTest() override { ShadowBrush.reset(); }

    // Finds the item's timer through the QObject tree. The item must have a QTimer as a child,
    // because a null result would be dereferenced.
    QTimer& Timer(TD2DDrawItem& item) { return *item.findChild<QTimer*>(); }

    // Draws the item on white, with the caller's transform set to `before`.
    QImage Render(TD2DDrawItem& item, const D2D_MATRIX_3X2_F& before = IdentityMatrix())
    {
        FCanvas.BeginDraw();
        FTarget->Clear(D2D1ColorF(1, 1, 1, 1));
        SetTransform(*FTarget, before);
        item.Draw(FCanvas);
        // Read before EndDraw, so a test can see whether Draw put the caller's transform back.
        FTransformAfterDraw = GetTransform(*FTarget);
        FCanvas.EndDraw();
        return FTarget->Image();
    }

    // One channel is enough, since red, green and blue are equal in a grey.
    static int Grey(const QImage& image, int x, int y) { return qGreen(image.pixel(x, y)); }

    QWidget FOwner;
    // Must stay declared before FCanvas: members are initialised in this order, and FCanvas takes
    // ownership of the object. The plain pointer remains for reading the image and is not deleted
    // here.
    TImageRenderTarget* FTarget = new TImageRenderTarget(D2D1SizeU(200, 200));
    TDirect2DCanvas FCanvas { std::unique_ptr<ID2D1RenderTarget>(FTarget) };
    D2D_MATRIX_3X2_F FTransformAfterDraw;
};

TEST_F(TD2DDrawItemTest, StartsEmptyWithItsTimerOff)
{
    TD2DDrawItem item(&FOwner);
    EXPECT_EQ(item.parent(), &FOwner);
    EXPECT_EQ(item.Geometry(), nullptr);
    EXPECT_EQ(item.Width(), 0);
    EXPECT_EQ(item.Height(), 0);
    EXPECT_TRUE(item.Manipulator());
    EXPECT_FALSE(item.ManipulationExtrapolating());
    EXPECT_FALSE(Timer(item).isActive());
    EXPECT_EQ(Timer(item).interval(), 10);
}

TEST_F(TD2DDrawItemTest, WithoutABitmapDrawsNothingAndIsNeverHit)
{
    TD2DDrawItem item(&FOwner);
    const QImage image = Render(item);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(15, 15), QColor(Qt::white));
    EXPECT_FALSE(item.HitTest({ 0, 0 }));
}

TEST_F(TD2DDrawItemTest, AHalfTurnKeepsTheShadowDownAndRightOnThePanel)
{
    TD2DDrawItem item(&FOwner);
    item.SetBitmap(SolidBitmap(40, 20));
    // Turned about its centre, the picture covers (50, 50)-(90, 70) as before; its shadow lies at
    // (60, 60)-(100, 80), not up and to the left.
    item.SetTransform(RotationMatrix(180, { 20, 10 }) * TranslationMatrix(50, 50));
    const D2D_MATRIX_3X2_F callers = TranslationMatrix(3, 4);
    const QImage image = Render(item, callers);

    EXPECT_EQ(image.pixelColor(55, 55), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(85, 65), QColor(Qt::red));
    // Black at opacity 0.25 leaves 255 * 0.75 = 191.25 of the white; the tolerance of 1 covers
    // rounding.
    EXPECT_NEAR(Grey(image, 95, 75), 191, 1); // a quarter black over white
    EXPECT_NEAR(Grey(image, 65, 75), 191, 1);
    EXPECT_EQ(image.pixelColor(45, 45), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(95, 55), QColor(Qt::white));
    // Draw sets transforms of its own; without the caller's put back, whatever is drawn next would
    // land in the wrong place.
    EXPECT_EQ(FTransformAfterDraw, callers);
}

TEST_F(TD2DDrawItemTest, HitsThePlacedPictureButNotItsShadow)
{
    TD2DDrawItem item(&FOwner);
    item.SetBitmap(SolidBitmap(40, 20));
    // Doubled and turned a quarter: the picture covers (60, 50)-(100, 130), its shadow
    // (70, 60)-(110, 140).
    item.SetTransform(
        ScaleMatrix(2, 2, { 0, 0 }) * RotationMatrix(90, { 0, 0 }) * TranslationMatrix(100, 50));
    // The quarter turn takes (x, y) to (-y, x). The item's corner (40, 20) is doubled to (80, 40),
    // turned to (-40, 80) and moved to (60, 130), the lower left corner of the placed picture.
    EXPECT_TRUE(item.HitTest({ 80, 90 }));
    EXPECT_TRUE(item.HitTest({ 61, 129 }));
    EXPECT_FALSE(item.HitTest({ 105, 135 })); // in the shadow only
    EXPECT_TRUE(item.HitTest({ 100.5f, 90 })); // within the tolerance of 1
    // The right edge is at 100, so this point is 1.5 away, while the one before was 0.5 away.
    EXPECT_FALSE(item.HitTest({ 101.5f, 90 }));
    EXPECT_FALSE(item.HitTest({ 20, 10 })); // where the untransformed picture would be
}

TEST_F(TD2DDrawItemTest, ASecondBitmapChangesTheSizeAndHitAreaButKeepsTheTransform)
{
    TD2DDrawItem item(&FOwner);
    item.SetBitmap(SolidBitmap(100, 50));
    const D2D_MATRIX_3X2_F placed = RotationMatrix(30, { 10, 10 }) * TranslationMatrix(40, 40);
    item.SetTransform(placed);
    // In item coordinates, (80, 10) lies inside 100 x 50 but outside 30 x 60, and (20, 55) the
    // other way round. Sent through the same transform, the two points must swap their results
    // when the bitmap changes.
    const D2D_POINT_2F wideOnly = TransformPoint(placed, { 80, 10 });
    const D2D_POINT_2F tallOnly = TransformPoint(placed, { 20, 55 });
    EXPECT_TRUE(item.HitTest(wideOnly));
    EXPECT_FALSE(item.HitTest(tallOnly));

    item.SetBitmap(SolidBitmap(30, 60));

    EXPECT_EQ(item.Width(), 30);
    EXPECT_EQ(item.Height(), 60);
    EXPECT_EQ(item.Transform(), placed);
    EXPECT_FALSE(item.HitTest(wideOnly));
    EXPECT_TRUE(item.HitTest(tallOnly));
    EXPECT_EQ(item.Geometry()->GetRect().right, 30);
}

TEST_F(TD2DDrawItemTest, ADeltaTranslatesInPanelSpace)
{
    TD2DDrawItem item(&FOwner);
    int transformed = 0;
    item.SetOnTransformed([&](QObject* sender) {
        EXPECT_EQ(sender, &item);
        ++transformed;
    });
    item.SetTransform({ 1.5f, 0.2f, -0.2f, 1.5f, 7, 9 });

    // The move is added after the item's own scale and turn: 7 + 5 = 12 and 9 - 3 = 6. Applied
    // before them, it would shift x by 5 * 1.5 + 3 * 0.2 = 8.1 instead of 5.
    Delta(item, 30, 40, 5, -3, 1, 0);

    const D2D_MATRIX_3X2_F m = item.Transform();
    EXPECT_FLOAT_EQ(m._11, 1.5f);
    EXPECT_FLOAT_EQ(m._12, 0.2f);
    EXPECT_FLOAT_EQ(m._21, -0.2f);
    EXPECT_FLOAT_EQ(m._22, 1.5f);
    EXPECT_FLOAT_EQ(m._31, 12);
    EXPECT_FLOAT_EQ(m._32, 6);
    EXPECT_EQ(transformed, 1);
}

TEST_F(TD2DDrawItemTest, ADeltaScalesAboutItsOrigin)
{
    TD2DDrawItem item(&FOwner);
    item.SetTransform(TranslationMatrix(10, 10));
    // Item point (20, 30) lies on the origin (30, 40); item point (40, 30) 20 to its right.
    Delta(item, 30, 40, 0, 0, 2, 0);
    ExpectPoint(TransformPoint(item.Transform(), { 20, 30 }), 30, 40);
    // Item point (40, 30) starts at panel point (50, 40), 20 to the right of the origin; doubling
    // makes that 40, hence 70.
    ExpectPoint(TransformPoint(item.Transform(), { 40, 30 }), 70, 40);
}

TEST_F(TD2DDrawItemTest, ADeltaTurnsClockwiseAboutItsOriginAfterMoving)
{
    TD2DDrawItem item(&FOwner);
    // Moved by (10, 0) first, then turned a quarter (in radians) about the new origin (50, 50).
    Delta(item, 50, 50, 10, 0, 1, float(std::numbers::pi / 2));
    // The move brings (40, 50) onto the origin, where the turn leaves it. In the other order it
    // would be turned to (50, 40) and then moved to (60, 40).
    ExpectPoint(TransformPoint(item.Transform(), { 40, 50 }), 50, 50);
    ExpectPoint(TransformPoint(item.Transform(), { 50, 50 }), 50, 60); // right of it goes below
}

TEST_F(TD2DDrawItemTest, DoTouchRaisesOnTouchWithTheOneRecordAndFeedsNoProcessor)
{
    TFakeProcessorScope fakes;
    TD2DDrawItem item(&FOwner);
    const touch::TOUCHINPUT sent = touch::test::Record(7, touch::TOUCHEVENTF_DOWN, 1234, -567);
    int raised = 0;
    item.SetOnTouch([&](QObject* sender, TTouchPoints points, bool& handled) {
        ++raised;
        EXPECT_EQ(sender, &item);
        EXPECT_FALSE(handled);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(std::memcmp(&points[0], &sent, sizeof sent), 0);
        handled = true;
    });
    item.DoTouch(sent);
    EXPECT_EQ(raised, 1);
    // DoTouch passes the record to the handler alone; no contact reaches the manipulation
    // processor.
    EXPECT_TRUE(fakes.Manipulator->Calls.empty());

    item.SetOnTouch({});
    item.DoTouch(sent); // nobody listens: nothing happens
}

class InertiaHandOver : public TD2DDrawItemTest {
protected:
    InertiaHandOver()
    {
        FItem.SetBitmap(SolidBitmap(100, 50));
        FItem.SetTransform(TranslationMatrix(100, 200));
    }

    std::map<std::string, float>& Given() { return FFakes.Inertia->Values; }

    // Declared before FItem, so that the fakes are registered when the item makes its processors;
    // the item is also destroyed first.
    TFakeProcessorScope FFakes;
    TD2DDrawItem FItem { &FOwner };
};

TEST_F(InertiaHandOver, GivesTheInertiaProcessorTheReleasedMotionAndItsBounds)
{
    // The picture covers (100, 200)-(200, 250) on an 800 x 600 panel; released at (150, 220).
    FItem.ManipulationCompleted(150, 220, 0, 0, 1, 0, 0);

    // The boundaries limit the origin, not the picture. The release point lies 50 from the
    // picture's left edge, 20 from its top, 50 from its right and 30 from its bottom. The origin
    // may thus range from 50 to 800 - 50 = 750 and from 20 to 600 - 30 = 570, which keeps the
    // whole picture on the panel.
    const std::map<std::string, float> expected {
        { "DesiredDeceleration", 0.001f },
        { "DesiredAngularDeceleration", 0.00001f },
        { "InitialVelocityX", 0.5f },
        { "InitialVelocityY", -0.25f },
        { "InitialAngularVelocity", 0.002f },
        { "BoundaryLeft", 50 },
        { "BoundaryTop", 20 },
        { "BoundaryRight", 750 },
        { "BoundaryBottom", 570 },
        { "ElasticMarginLeft", 200 },
        { "ElasticMarginTop", 200 },
        { "ElasticMarginRight", 200 },
        { "ElasticMarginBottom", 200 },
        { "InitialOriginX", 150 },
        { "InitialOriginY", 220 },
    };
    EXPECT_EQ(Given(), expected);
    EXPECT_TRUE(FItem.ManipulationExtrapolating());
    EXPECT_TRUE(Timer(FItem).isActive());
}

TEST_F(InertiaHandOver, BoundsOfAPicturePartlyOutsideFollowTheSameFormulas)
{
    // Covering (750, 100)-(850, 150), released at (800, 120): the origin is already past the right
    // boundary of 750.
    FItem.SetTransform(TranslationMatrix(750, 100));
    FItem.ManipulationCompleted(800, 120, 0, 0, 1, 0, 0);
    // The numbers equal those of the test before, because the origin again lies 50 and 20 inside
    // the picture; where the picture is on the panel does not enter.
    EXPECT_EQ(Given()["BoundaryLeft"], 50);
    EXPECT_EQ(Given()["BoundaryTop"], 20);
    EXPECT_EQ(Given()["BoundaryRight"], 750);
    EXPECT_EQ(Given()["BoundaryBottom"], 570);
}

TEST_F(InertiaHandOver, BoundsAreThoseOfTheTurnedPicture)
{
    // A quarter turn about the origin, then moved: the box is (250, 100)-(300, 200).
    FItem.SetTransform(RotationMatrix(90, { 0, 0 }) * TranslationMatrix(300, 100));
    FItem.ManipulationCompleted(260, 150, 0, 0, 1, 0, 0);
    // The quarter turn makes the 100 x 50 picture 50 wide and 100 high. The origin (260, 150) is
    // 10 from the box's left edge, 40 from its right, and 50 from both top and bottom.
    EXPECT_NEAR(Given()["BoundaryLeft"], 10, 1e-3);
    EXPECT_NEAR(Given()["BoundaryTop"], 50, 1e-3);
    EXPECT_NEAR(Given()["BoundaryRight"], 800 - 40, 1e-3);
    EXPECT_NEAR(Given()["BoundaryBottom"], 600 - 50, 1e-3);
}

TEST_F(InertiaHandOver, ACompletedEventWhileGlidingChangesNothing)
{
    FItem.ManipulationCompleted(150, 220, 0, 0, 1, 0, 0);
    Given().clear();
    // With the map emptied and a new velocity preset, a second hand-over would leave entries
    // behind.
    FFakes.Manipulator->VelocityX = 9;

    FItem.ManipulationCompleted(400, 300, 0, 0, 1, 0, 0);

    EXPECT_TRUE(Given().empty());
    EXPECT_TRUE(FItem.ManipulationExtrapolating());
    EXPECT_TRUE(Timer(FItem).isActive());
}

TEST_F(InertiaHandOver, AStartedEventWhileGlidingStopsTheGlideWhereItIs)
{
    FItem.ManipulationCompleted(150, 220, 0, 0, 1, 0, 0);
    Delta(FItem, 150, 220, 3, 4, 1, 0); // a step of the glide
    // Taken after the step, so the comparison fails if stopping either undoes the glide or moves
    // the item further.
    const D2D_MATRIX_3X2_F whereItIs = FItem.Transform();

    FItem.ManipulationStarted(150, 220);

    EXPECT_FALSE(Timer(FItem).isActive());
    EXPECT_FALSE(FItem.ManipulationExtrapolating());
    EXPECT_EQ(FItem.Transform(), whereItIs);
}

TEST_F(InertiaHandOver, TheTimerStepsTheGlideUntilTheProcessorIsDone)
{
    FFakes.Inertia->CompleteAfter = 3;
    FItem.ManipulationCompleted(150, 220, 0, 0, 1, 0, 0);
    // The macro runs the event loop while it waits, which lets the timer fire. Three steps of 10
    // ms need about 30 ms, far below the limit.
    QTRY_VERIFY_WITH_TIMEOUT(!FItem.ManipulationExtrapolating(), 2000);
    // Exactly three calls show that the timer stopped with the step that reported completion.
    EXPECT_EQ(FFakes.Inertia->ProcessCalls, 3);
    EXPECT_FALSE(Timer(FItem).isActive());
}

TEST(TD2DDrawItemCreation, AProcessorThatCannotBeMadeRaisesTheComError)
{
    QWidget owner;
    touch::CoRevokeClassObject(touch::CLSID_InertiaProcessor);
    try {
        TD2DDrawItem item(&owner);
        ADD_FAILURE() << "no error";
    } catch (const touch::ECOMError& e) {
        EXPECT_EQ(e.Message(),
            touch::SysErrorMessage(touch::REGDB_E_CLASSNOTREG)
                + ", ClassID: {B0DED0B9-E4CB-4A13-B964-ECF5A73B5999}");
    }
    // The class registration outlives the test, so without this later items would fail to get an
    // inertia processor.
    TFakeProcessorScope::RestoreRealProcessors();
    // When the constructor throws, the QObject base is still destroyed, which takes the unfinished
    // item off its owner's list.
    EXPECT_TRUE(owner.children().isEmpty());
}

// The real processors end to end: a flick glides on after the release, then comes to rest.
TEST_F(TD2DDrawItemTest, AFlickGlidesOnAndComesToRest)
{
    TD2DDrawItem item(&FOwner);
    item.SetBitmap(SolidBitmap(100, 50));
    item.SetTransform(TranslationMatrix(100, 100));
    auto* manipulator = item.Manipulator().get();
    manipulator->ProcessDown(1, 150, 120);
    for (int step = 1; step <= 5; ++step) {
        // The waits let time pass between the moves, so that a velocity can be measured: 5 pixels
        // in 10 ms or a little more is at most about 0.5 pixels per ms.
        QTest::qWait(10);
        manipulator->ProcessMove(1, 150 + 5.0f * step, 120);
    }
    manipulator->ProcessUp(1, 175, 120);
    const float released = item.Transform()._31;
    // Five moves of 5 add 25 to the starting 100; the release itself adds nothing.
    EXPECT_NEAR(released, 125, 1e-3);
    EXPECT_TRUE(item.ManipulationExtrapolating());

    // At the deceleration of 0.001 that the hand-over test expects, 0.5 pixels per ms dies down in
    // about 500 ms, so the limit leaves ample room.
    QTRY_VERIFY_WITH_TIMEOUT(!item.ManipulationExtrapolating(), 5000);
    EXPECT_GT(item.Transform()._31, released + 1);
    // The flick was purely horizontal, so the glide must not drift up or down.
    EXPECT_NEAR(item.Transform()._32, 100, 1e-3);
    EXPECT_FALSE(Timer(item).isActive());
}

} // namespace
