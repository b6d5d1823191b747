#include "picstack/TForm21.h"

#include "picstack/Errors.h"
#include "picstack/PictureFiles.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/d2d/D2DMatrix.h"
#include "platform/ui/imaging/tests/JpegFixtures.h"
#include "touch/Clock.h"
#include "touch/TouchWindow.h"
#include "touch/tests/TouchRecords.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace picstack;
using ui::D2D_MATRIX_3X2_F;
using ui::D2D_POINT_2F;

constexpr std::uint32_t Anchor = 0xFFFFFFFF;
constexpr std::uint32_t Down = touch::TOUCHEVENTF_DOWN | touch::TOUCHEVENTF_INRANGE;
constexpr std::uint32_t Move = touch::TOUCHEVENTF_MOVE | touch::TOUCHEVENTF_INRANGE;
constexpr std::uint32_t Up = touch::TOUCHEVENTF_UP;

// The stack of these tests, by name order: a red portrait picture at (0, 0) shown 375 x 500, a
// green landscape one at (40, 40) shown 800 x 600, a blue square one at (80, 80) shown 500 x 500.
class TForm21Test : public testing::Test {
protected:
    void SetUp() override
    {
        FSavedFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(FDir.path()));
        // Far apart in time, every sample stands alone: no velocity, so nothing glides on.
        touch::SetDefaultClock([now = 0.0]() mutable { return now += 1000; });
        ui::TApplication::Instance()->SetErrorPresenter(
            [this](const QString& text) { FErrors.append(text); });
    }

    void TearDown() override
    {
        FForm.reset();
        ui::TApplication::Instance()->SetErrorPresenter({});
        touch::SetDefaultClock({});
        QDir::setCurrent(FSavedFolder);
    }

    void WriteJpeg(const QString& name, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(FDir.filePath(name), "JPEG", 95));
    }

    void WriteThreePictures()
    {
        WriteJpeg("a.jpg", { 30, 40 }, Qt::red);
        WriteJpeg("b.JPG", { 40, 30 }, Qt::green);
        WriteJpeg("c.jpg", { 20, 20 }, Qt::blue);
    }

    void Open(const QString& folder = {})
    {
        FForm = std::make_unique<TForm21>(nullptr, folder);
        FForm->setWindowState(Qt::WindowNoState);
        FForm->setGeometry(100, 50, 900, 700);
        FForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
    }

    TMyD2DPanel* Panel() const { return FForm->Panel(); }
    TD2DDrawItem* Item(int index) const { return FForm->DrawStack().at(index); }
    QStringList Order() const
    {
        QStringList captions;
        for (TD2DDrawItem* item : FForm->DrawStack())
            captions.append(item->Caption());
        return captions;
    }

    // Touch records as the panel receives them: screen positions in hundredths of a pixel.
    static touch::TOUCHINPUT Record(QWidget* panel, std::uint32_t id, std::uint32_t flags, QPointF at)
    {
        const QPointF screen = panel->mapToGlobal(at);
        return touch::test::Record(
            id, flags, int(std::lround(screen.x() * 100)), int(std::lround(screen.y() * 100)));
    }
    void Touch(std::vector<touch::TOUCHINPUT> inputs) { touch::SendTouchMessage(Panel(), std::move(inputs)); }
    void Touch(std::uint32_t id, std::uint32_t flags, QPointF at)
    {
        Touch({ Record(Panel(), id, flags, at) });
    }

    void DoubleClick(QPoint at)
    {
        QTest::mouseClick(Panel(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(Panel(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, at);
    }

    QColor PixelOnScreen(QPoint at) { return Panel()->grab().toImage().pixelColor(at); }

    QTemporaryDir FDir;
    QString FSavedFolder;
    QStringList FErrors;
    std::unique_ptr<TForm21> FForm;
};

void ExpectTranslation(const D2D_MATRIX_3X2_F& m, float dx, float dy)
{
    EXPECT_EQ(m, ui::TranslationMatrix(dx, dy))
        << m._11 << " " << m._12 << " " << m._21 << " " << m._22 << " " << m._31 << " " << m._32;
}

TEST_F(TForm21Test, StacksTheCurrentFoldersJpegsFortyPixelsApartTheLastOnTop)
{
    WriteThreePictures();
    WriteJpeg("d.png", { 10, 10 }, Qt::black);
    Open();

    EXPECT_EQ(Order(), QStringList({ "a.jpg", "b.JPG", "c.jpg" }));
    ExpectTranslation(Item(0)->Transform(), 0, 0);
    ExpectTranslation(Item(1)->Transform(), 40, 40);
    ExpectTranslation(Item(2)->Transform(), 80, 80);
    EXPECT_EQ(QSizeF(Item(0)->Width(), Item(0)->Height()), QSizeF(375, 500));
    EXPECT_EQ(QSizeF(Item(1)->Width(), Item(1)->Height()), QSizeF(800, 600));
    EXPECT_EQ(QSizeF(Item(2)->Width(), Item(2)->Height()), QSizeF(500, 500));
    for (TD2DDrawItem* item : FForm->DrawStack())
        EXPECT_EQ(item->parent(), Panel());
    EXPECT_FALSE(FForm->Anchored());
    EXPECT_TRUE(FErrors.isEmpty());
    EXPECT_EQ(FForm->windowTitle(), "Form21");
}

TEST_F(TForm21Test, PaintsOnWhiteFromTheBottomUpWithShadows)
{
    WriteThreePictures();
    Open();
    EXPECT_EQ(PixelOnScreen({ 5, 650 }), QColor(Qt::white));
    EXPECT_GT(PixelOnScreen({ 20, 20 }).red(), 240);
    EXPECT_GT(PixelOnScreen({ 60, 60 }).green(), 200); // green over red
    EXPECT_GT(PixelOnScreen({ 100, 100 }).blue(), 200); // blue on top
    const QColor shadow = PixelOnScreen({ 30, 505 }); // below the red picture, left of the green one
    EXPECT_NEAR(shadow.red(), 191, 2);
    EXPECT_EQ(shadow.red(), shadow.blue());
}

TEST_F(TForm21Test, ATouchWherePicturesOverlapGoesToTheUpperOneWhichComesToTheTop)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* green = Item(1);

    Touch(1, Down, { 60, 60 }); // on red and green, not blue

    EXPECT_EQ(FForm->ContactItem(1), green);
    EXPECT_EQ(Order(), QStringList({ "a.jpg", "c.jpg", "b.JPG" }));
    Touch(1, Move, { 70, 65 });
    ExpectTranslation(green->Transform(), 50, 45);
    Touch(1, Up, { 70, 65 });
    EXPECT_EQ(FForm->ContactItem(1), nullptr);
}

TEST_F(TForm21Test, MovesAndTheLiftGoToThePictureTheContactWentDownOn)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* blue = Item(2);
    Touch(4, Down, { 500, 500 });
    Touch(4, Move, { 860, 680 }); // off every picture now
    ExpectTranslation(blue->Transform(), 440, 260);
    Touch(4, Up, { 860, 680 });
    EXPECT_EQ(FForm->ContactItem(4), nullptr);
}

TEST_F(TForm21Test, TwoFingersOnOnePictureScaleItAboutThePointBetweenThem)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* blue = Item(2);
    // The blue picture's point under (300, 300); the window is not at the screen's origin.
    const D2D_POINT_2F held { 220, 220 };
    Touch({ Record(Panel(), 1, Down, { 280, 300 }), Record(Panel(), 2, Down, { 320, 300 }) });
    Touch({ Record(Panel(), 1, Move, { 260, 300 }), Record(Panel(), 2, Move, { 340, 300 }) });

    EXPECT_EQ(FForm->ContactItem(1), blue);
    EXPECT_EQ(FForm->ContactItem(2), blue);
    const D2D_POINT_2F stays = ui::TransformPoint(blue->Transform(), held);
    EXPECT_NEAR(stays.x, 300, 0.01);
    EXPECT_NEAR(stays.y, 300, 0.01);
    EXPECT_NEAR(blue->Transform()._11, 2, 1e-4);
}

TEST_F(TForm21Test, FingersOnTwoPicturesMoveEachOnItsOwn)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* red = Item(0);
    TD2DDrawItem* blue = Item(2);
    Touch({ Record(Panel(), 1, Down, { 20, 20 }), Record(Panel(), 2, Down, { 500, 500 }) });
    Touch({ Record(Panel(), 1, Move, { 30, 20 }), Record(Panel(), 2, Move, { 500, 530 }) });
    ExpectTranslation(red->Transform(), 10, 0);
    ExpectTranslation(blue->Transform(), 80, 110);
    EXPECT_EQ(Order(), QStringList({ "b.JPG", "a.jpg", "c.jpg" }));
}

TEST_F(TForm21Test, ARealTouchDragsAPicture)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* blue = Item(2);
    const std::unique_ptr<QPointingDevice> device(QTest::createTouchDevice());
    QPointingDevice* screen = device.get();
    QTest::touchEvent(FForm.get(), screen).press(0, Panel()->mapTo(FForm.get(), QPoint(300, 300)));
    QTest::touchEvent(FForm.get(), screen).move(0, Panel()->mapTo(FForm.get(), QPoint(320, 310)));
    QTest::touchEvent(FForm.get(), screen).release(0, Panel()->mapTo(FForm.get(), QPoint(320, 310)));
    ExpectTranslation(blue->Transform(), 100, 90);
}

TEST_F(TForm21Test, TheMouseDragsThePictureUnderIt)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* blue = Item(2);
    QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, { 100, 100 });
    QTest::mouseMove(Panel(), { 130, 120 });
    EXPECT_EQ(FForm->ContactItem(0), blue);
    QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, { 130, 120 });
    ExpectTranslation(blue->Transform(), 110, 100);
    EXPECT_EQ(FForm->ContactItem(0), nullptr);
}

TEST_F(TForm21Test, TheRightButtonAndMovesWithoutTheLeftButtonDoNothing)
{
    WriteThreePictures();
    Open();
    QTest::mousePress(Panel(), Qt::RightButton, Qt::NoModifier, { 20, 20 });
    QTest::mouseMove(Panel(), { 60, 60 });
    QTest::mouseRelease(Panel(), Qt::RightButton, Qt::NoModifier, { 60, 60 });
    EXPECT_EQ(FForm->ContactItem(0), nullptr);
    EXPECT_EQ(Order(), QStringList({ "a.jpg", "b.JPG", "c.jpg" }));
    ExpectTranslation(Item(0)->Transform(), 0, 0);
}

TEST_F(TForm21Test, AClickOnTheBackgroundAndTheDragAfterItAreIgnored)
{
    WriteThreePictures();
    Open();
    QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, { 5, 650 });
    QTest::mouseMove(Panel(), { 100, 100 });
    QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, { 100, 100 });
    EXPECT_EQ(Order(), QStringList({ "a.jpg", "b.JPG", "c.jpg" }));
    ExpectTranslation(Item(2)->Transform(), 80, 80);
}

TEST_F(TForm21Test, ADoubleClickOnTheBackgroundOnlyTogglesAnchoredMode)
{
    WriteThreePictures();
    Open();
    DoubleClick({ 5, 650 });
    EXPECT_TRUE(FForm->Anchored());
    EXPECT_EQ(FForm->ContactItem(Anchor), nullptr);
    EXPECT_EQ(Order(), QStringList({ "a.jpg", "b.JPG", "c.jpg" }));

    DoubleClick({ 5, 650 }); // its lift of the anchor finds nothing
    EXPECT_FALSE(FForm->Anchored());
    EXPECT_TRUE(FErrors.isEmpty());
    ExpectTranslation(Item(2)->Transform(), 80, 80);
}

TEST_F(TForm21Test, TheAnchorIsAFixedSecondFingerThatTheMouseTurnsThePictureAbout)
{
    WriteThreePictures();
    Open();
    TD2DDrawItem* blue = Item(2);
    DoubleClick({ 300, 300 });
    EXPECT_TRUE(FForm->Anchored());
    EXPECT_EQ(FForm->ContactItem(Anchor), blue);

    // A quarter turn of the mouse about the anchor.
    QTest::mousePress(Panel(), Qt::LeftButton, Qt::NoModifier, { 400, 300 });
    QTest::mouseMove(Panel(), { 300, 400 });
    QTest::mouseRelease(Panel(), Qt::LeftButton, Qt::NoModifier, { 300, 400 });
    EXPECT_GT(std::abs(blue->Transform()._12), 0.3f);

    DoubleClick({ 600, 100 });
    EXPECT_FALSE(FForm->Anchored());
    EXPECT_EQ(FForm->ContactItem(Anchor), nullptr);
}

TEST_F(TForm21Test, MouseEventsTheSystemMadeFromTouchAreIgnored)
{
    WriteThreePictures();
    Open();
    const QPointF at(100, 100);
    QMouseEvent fromTouch(QEvent::MouseButtonPress, at, at, Panel()->mapToGlobal(at), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier, Qt::MouseEventSynthesizedBySystem);
    QApplication::sendEvent(Panel(), &fromTouch);
    EXPECT_EQ(FForm->ContactItem(0), nullptr);
    EXPECT_EQ(Order(), QStringList({ "a.jpg", "b.JPG", "c.jpg" }));
}

TEST_F(TForm21Test, AContactDownTwiceIsRefusedAndTheProgramGoesOn)
{
    WriteThreePictures();
    Open();
    Touch(5, Down, { 100, 100 });
    Touch(5, Down, { 20, 20 });
    EXPECT_EQ(FErrors, QStringList({ "Duplicates not allowed" }));
    EXPECT_EQ(FForm->ContactItem(5), Item(2));
    Touch(5, Up, { 100, 100 });
    EXPECT_EQ(FForm->ContactItem(5), nullptr);
}

TEST_F(TForm21Test, AnUnreadablePictureIsReportedAndTheOthersAreStacked)
{
    WriteJpeg("a.jpg", { 40, 30 }, Qt::red);
    QFile broken(FDir.filePath("b.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    WriteJpeg("c.jpg", { 40, 30 }, Qt::blue);
    Open();

    EXPECT_EQ(Order(), QStringList({ "a.jpg", "c.jpg" }));
    ExpectTranslation(Item(1)->Transform(), 40, 40);
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].contains("b.jpg")) << FErrors[0].toStdString();
}

// Photographs as they come: larger than Qt decodes by default and of odd size, a ".jpeg", and one
// whose copy was cut off; from a folder given in place of the current one.
TEST_F(TForm21Test, StacksTheGivenFoldersPhotosOfAnySizeAndNamesACutOffOne)
{
    QTemporaryDir photos;
    ui::tests::WriteJpeg(photos.filePath("a_photo48mp.jpg"), ui::tests::Flat({ 8001, 6001 }, Qt::darkCyan));
    ui::tests::WriteJpeg(photos.filePath("b.jpeg"), ui::tests::Flat({ 300, 400 }, Qt::magenta));
    const QString cut = photos.filePath("c_cut.jpg");
    ui::tests::WriteJpeg(cut, ui::tests::Photo({ 1200, 900 }));
    ui::tests::CutOff(cut, 0.5);
    WriteJpeg("in_the_current_folder.jpg", { 40, 30 }, Qt::red);
    Open(photos.path());

    EXPECT_EQ(Order(), QStringList({ "a_photo48mp.jpg", "b.jpeg" }));
    EXPECT_EQ(QSizeF(Item(0)->Width(), Item(0)->Height()), QSizeF(800, 600));
    EXPECT_EQ(QSizeF(Item(1)->Width(), Item(1)->Height()), QSizeF(375, 500));
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_EQ(FErrors[0], "Cannot read picture \"" + cut + "\": the picture data ends early");
}

TEST_F(TForm21Test, WithoutPicturesOrWallpaperFolderStartUpFails)
{
    if (QDir(WallpaperFolder).exists())
        GTEST_SKIP() << "this machine has a wallpaper folder";
    FForm = std::make_unique<TForm21>();
    try {
        FForm->HandleNeeded();
        FAIL() << "no error";
    } catch (const EDirectoryNotFoundException& e) {
        EXPECT_EQ(e.Message(), "The specified path was not found");
    }
}

} // namespace
