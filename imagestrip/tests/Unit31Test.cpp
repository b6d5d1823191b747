/*
 * Tests the strip's form on folders of small JPEG files made on the spot, from the listing of the
 * folder to wrapping and gliding. The fixture writes the pictures, opens the form, waits for the
 * loader and keeps the pictures in loading order, so that a test can compare their left edges with
 * worked-out numbers. Most pan tests call the form's gesture handler directly, which makes the
 * positions exact; the last group sends real touch and mouse events through the panel. Errors the
 * application would show are collected in a list instead.
 */
#include "imagestrip/Unit31.h"

#include "platform/ui/application/TApplication.h"
#include "platform/ui/gesture/TPanel.h"
#include "platform/ui/imaging/tests/JpegFixtures.h"
#include "platform/ui/picture/TImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace {

using imagestrip::TForm31;
using ui::TGestureEventInfo;
using ui::TInteractiveGestureFlags;

constexpr int W = 513; // the panel's width, and so every picture's

// Runs the form in a folder of pictures made here. Picture number n has a colour of its own, so a
// shown picture tells which file it came from.
class Strip : public testing::Test {
protected:
    // The presenter must be in place before Open: the form's constructor lists the folder, and a
    // failure there is reported at once.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ui::TApplication::Instance()->SetErrorPresenter([this](const QString& text) { errors << text; });
    }

    // Sixteen numbers, 0 to 15, give sixteen hues at least 15 degrees apart: 7 gives 329, 8 wraps
    // to 16. From there on NumberOf does not look, so tests keep to numbers below 16.
    static QColor Colour(int number) { return QColor::fromHsv(number * 47 % 360, 200, 230); }

    void WritePicture(const QString& name, int number)
    {
        // The width carries the number too: picture 4 is 20 pixels wide. The form scales that
        // away, but the file on disk still tells it.
        QImage image(16 + number, 12, QImage::Format_RGB32);
        image.fill(Colour(number));
        ASSERT_TRUE(image.save(folder.filePath(name), "JPEG"));
    }

    // The number of the picture whose colour the shown one has.
    static int NumberOf(const ui::TImage* picture)
    {
        const QImage& image = picture->Picture();
        // JPEG is lossy and the picture has been scaled, so the colour is matched to the nearest
        // one, not compared for equality. The middle pixel keeps clear of the edges.
        const QColor shown = image.pixelColor(image.width() / 2, image.height() / 2);
        int best = -1, bestDistance = 1 << 30;
        for (int n = 0; n < 16; ++n) {
            const QColor c = Colour(n);
            const int distance = std::abs(c.red() - shown.red()) + std::abs(c.green() - shown.green())
                + std::abs(c.blue() - shown.blue());
            if (distance < bestDistance)
                best = n, bestDistance = distance;
        }
        return best;
    }

    void WritePictures(int count)
    {
        // Name order equals number order only up to ten pictures, as picture10 would sort before
        // picture2.
        for (int n = 0; n < count; ++n)
            WritePicture(QStringLiteral("picture%1.jpg").arg(n), n);
    }

    // The names the strip is to show, in its order: by name, without regard to case.
    std::vector<QString> Listed() const
    {
        // Works out the expected list without the form's own listing code, so that the two check
        // each other. is_regular_file follows links, which leaves out a dangling one as well as a
        // folder named like a picture.
        std::vector<QString> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
            const QString name = QString::fromStdString(entry.path().filename().string());
            if (entry.is_regular_file()
                && (name.endsWith(".jpg", Qt::CaseInsensitive)
                    || name.endsWith(".jpeg", Qt::CaseInsensitive)))
                names.push_back(name);
        }
        std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return names;
    }

    // The form on the current folder, or on the folder given; returns once all is loaded.
    void Open(const QString& given = {})
    {
        const QString previous = QDir::currentPath();
        // The form reads the current folder only while it is constructed, so the old one can be
        // restored right after.
        QDir::setCurrent(folder.path());
        form = std::make_unique<TForm31>(nullptr, given);
        QDir::setCurrent(previous);
        // Also ends at once when the folder cannot be read: no loader was made then, and Loading()
        // is false.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Loading(); }, 60000));
        // Children come in the order they were created, which is the order of the files. Wrapping
        // moves pictures but does not reorder the children, so pictures[0] stays the first file's
        // wherever it stands.
        pictures = form->Panel1->findChildren<ui::TImage*>(Qt::FindDirectChildrenOnly);
    }

    void Show()
    {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Without flags this is a pan event in mid-course. The handler leaves Handled alone, which is
    // checked on each call.
    void Gesture(int x, TInteractiveGestureFlags flags = {}, int y = 100, int id = ui::igiPan)
    {
        bool handled = false;
        form->Panel1Gesture(form->Panel1, { id, flags, { x, y } }, handled);
        EXPECT_FALSE(handled);
    }

    // A pan that begins at xs[0] and goes on through the rest.
    void Pan(const std::vector<int>& xs)
    {
        Gesture(xs.front(), { ui::gfBegin });
        for (std::size_t i = 1; i < xs.size(); ++i)
            Gesture(xs[i]);
    }

    // Left edges, in the order the pictures were loaded.
    std::vector<int> Lefts() const
    {
        std::vector<int> lefts;
        for (const ui::TImage* picture : pictures)
            lefts.push_back(picture->x());
        return lefts;
    }

    QTemporaryDir folder;
    QStringList errors;
    std::unique_ptr<TForm31> form;
    QList<ui::TImage*> pictures;
};

TEST_F(Strip, FormAndPanelAsDesigned)
{
    Open();
    EXPECT_EQ(form->size(), QSize(724, 505));
    EXPECT_EQ(form->windowTitle(), "Form31");
    EXPECT_EQ(form->font().family(), "Tahoma");
    EXPECT_EQ(form->font().pointSize(), 8);
    EXPECT_EQ(form->Panel1->geometry(), QRect(144, 96, 513, 329));
    EXPECT_EQ(form->Panel1->text(), "Panel1");
    EXPECT_TRUE(pictures.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Strip, EveryJpgAndJpegOfTheFolderInNameOrderSideBySideAtThePanelsSize)
{
    WritePicture("a.jpg", 0);
    WritePicture("B.JPG", 1);
    WritePicture("c.Jpg", 2);
    // Hidden files count. The next files but d.jpeg are to be left out: e.png holds JPEG data, but
    // the name decides; "jpg" has no dot; folder.jpg is a folder and dangling.jpg leads nowhere.
    WritePicture(".hidden.jpg", 3);
    WritePicture("d.jpeg", 4);
    WritePicture("e.png", 5);
    WritePicture("jpg", 6);
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.jpg"));
    QFile::link(folder.filePath("nowhere"), folder.filePath("dangling.jpg"));
    Open();

    const std::vector<QString> listed = Listed();
    ASSERT_EQ(listed.size(), 5u);
    ASSERT_EQ(pictures.size(), 5);
    for (int i = 0; i < 5; ++i) {
        // The file's width gives the number it was written with, the shown colour gives the number
        // on screen; both must agree at each position.
        EXPECT_EQ(QImage(folder.filePath(listed[i])).width() - 16, NumberOf(pictures[i])) << "position " << i;
        EXPECT_EQ(pictures[i]->geometry(), QRect(i * W, 0, W, 329));
        EXPECT_EQ(pictures[i]->Picture().size(), QSize(W, 329)) << "decoded at the size shown";
        EXPECT_TRUE(pictures[i]->Stretch());
        EXPECT_TRUE(pictures[i]->isVisibleTo(form.get()));
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Strip, UndecodableFileStopsTheLoadingAndIsReported)
{
    // Empty files first, only to learn the order of the names: four, one, three, two. The contents
    // are then given by position, so the broken one is third, with a good one behind it.
    for (const char* name : { "one.jpg", "two.jpg", "three.jpg", "four.jpg" })
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    const std::vector<QString> listed = Listed();
    WritePicture(listed[0], 0);
    WritePicture(listed[1], 1);
    QFile broken(folder.filePath(listed[2]));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The space after E0 matters: a hex escape takes in every hex digit that follows it.
    broken.write("\xFF\xD8\xFF\xE0 not really a JPEG");
    // Closing flushes the bytes to disk before the form reads them.
    broken.close();
    WritePicture(listed[3], 3);

    Open();
    Show();
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(NumberOf(pictures[0]), 0);
    EXPECT_EQ(NumberOf(pictures[1]), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(listed[2])) << errors[0].toStdString();
    EXPECT_TRUE(form->isVisible());
}

// A 48 MP photograph, beyond what Qt decodes by default, is shown like any other; a file whose
// copy was cut off is named and ends the loading, as any file that cannot be decoded.
TEST_F(Strip, ALargePhotoIsShownAndACutOffOneIsNamed)
{
    ui::tests::WriteJpeg(folder.filePath("a_photo48mp.jpg"), ui::tests::Flat({ 8000, 6000 }, Colour(3)));
    WritePicture("b.jpeg", 1);
    const QString cut = folder.filePath("c_cut.jpg");
    ui::tests::WriteJpeg(cut, ui::tests::Photo({ 1200, 900 }));
    ui::tests::CutOff(cut, 0.5);
    WritePicture("d.jpg", 2);
    Open();

    ASSERT_EQ(pictures.size(), 2);
    EXPECT_EQ(NumberOf(pictures[0]), 3);
    EXPECT_EQ(pictures[0]->Picture().size(), QSize(W, 329));
    EXPECT_EQ(NumberOf(pictures[1]), 1);
    // The good d.jpg after the cut-off file is not shown, which is why two pictures are expected
    // above.
    EXPECT_EQ(errors, QStringList({ "Cannot read picture \"" + cut + "\": the picture data ends early" }));
}

// A folder given in place of the current one; one that cannot be read is named with the system's
// reason (a file given as the folder: tests run as root, who reads folders whatever their mode).
TEST_F(Strip, TakesTheFolderGivenAndNamesOneThatCannotBeRead)
{
    WritePicture("current.jpg", 0);
    QTemporaryDir other;
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Colour(5));
    ASSERT_TRUE(image.save(other.filePath("other.jpg"), "JPEG"));
    Open(other.path());
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(NumberOf(pictures[0]), 5);
    EXPECT_TRUE(errors.empty());

    // Destroys the first form before the second is built; a plain assignment in Open would build
    // the new one while the old still lives.
    form.reset();
    const QString notAFolder = other.filePath("other.jpg");
    Open(notAFolder);
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(errors, QStringList({ "Cannot read the folder \"" + notAFolder + "\": Not a directory" }));
}

TEST_F(Strip, EmptyFolderLeavesThePanelBareAndPansMoveNothing)
{
    Open();
    Show();
    // With no pictures ScrollImages has to return early, as asking the list for item 0 would
    // throw.
    Pan({ 300, 100, 500 });
    const QImage panel = form->Panel1->grab().toImage();
    const QRgb background = panel.pixel(10, 10);
    bool caption = false;
    // Row 164 is the middle of the 329 high panel, and columns 200 to 312 lie around its centre.
    // One pixel unlike the background is enough to prove the text is there.
    for (int x = 200; x < 313; ++x)
        caption = caption || panel.pixel(x, 164) != background;
    EXPECT_TRUE(caption) << "the caption shows";
}

TEST_F(Strip, PicturesCoverTheCaption)
{
    WritePictures(1);
    Open();
    Show();
    const QImage panel = form->Panel1->grab().toImage();
    // The picture has a single colour, so the middle, where the caption would be, must look like
    // the corner.
    EXPECT_EQ(panel.pixelColor(256, 164), panel.pixelColor(10, 10));
}

// xs are finger positions, the first of which begins the pan; lefts are the left edges expected
// afterwards, in loading order and not in strip order.
struct PanCase {
    const char* name;
    std::vector<int> xs;
    std::vector<int> lefts;
};

TEST_F(Strip, PanMovesTheStripAndWrapsAtTheEdges)
{
    // For { 513, 0, -1 } the first picture goes to -513, its right edge at 0, and stays; one pixel
    // more puts that edge at -1, so it moves behind the third, which stands at 512, and lands at
    // 1025. A step of 1100 takes two pictures out of the panel but wraps just one; the second
    // wraps on the next event, from -588 to 951.
    const PanCase cases[] = {
        { "pan of 100 to the left moves every picture by 100", { 300, 200 }, { -100, 413, 926 } },
        { "first right edge at 0 does not wrap", { 513, 0 }, { -513, 0, 513 } },
        { "first right edge at -1 goes behind the last", { 513, 0, -1 }, { 1025, -1, 512 } },
        { "first left edge at 1 brings the last to the front", { 0, 1 }, { 1, 514, -512 } },
        { "first left edge back at exactly 0 does not wrap", { 0, 1, 513 }, { 513, 1026, 0 } },
        { "a long step wraps one picture", { 0, -1100 }, { 439, -587, -74 } },
        { "the next event catches up", { 0, -1100, -1101 }, { 438, 951, -75 } },
        { "a long step to the right wraps one picture", { 0, 1100 }, { 1100, 1613, 587 } },
        { "the finger going back undoes the pan", { 300, 100, 300 }, { 0, 513, 1026 } },
    };
    WritePictures(3);
    for (const PanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, so that every pan starts from 0, 513 and 1026.
        Open();
        Pan(c.xs);
        EXPECT_EQ(Lefts(), c.lefts);
    }
}

TEST_F(Strip, OnlyThePanGestureMovesAndOnlyItsSidewaysPart)
{
    WritePictures(3);
    Open();
    Gesture(300, { ui::gfBegin }, 100);
    Gesture(300, {}, 250);
    EXPECT_EQ(Lefts(), (std::vector<int> { 0, 513, 1026 })) << "vertical motion";

    Gesture(100, {}, 250, ui::igiZoom);
    Gesture(100, {}, 250, ui::igiRotate);
    EXPECT_EQ(Lefts(), (std::vector<int> { 0, 513, 1026 })) << "other gestures";

    // Had the zoom or rotate event at 100 been remembered as the last position, this would move
    // the strip 150 to the right instead of 50 to the left.
    Gesture(250, {}, 90);
    EXPECT_EQ(Lefts(), (std::vector<int> { -50, 463, 976 })) << "the others did not count as the last pan";
}

TEST_F(Strip, BeginOnlyRecordsWhereThePanStarts)
{
    WritePictures(3);
    Open();
    Gesture(300, { ui::gfBegin });
    Gesture(900, { ui::gfBegin });
    EXPECT_EQ(Lefts(), (std::vector<int> { 0, 513, 1026 }));
    // Measured from the second begin at 900, not from the first at 300.
    Gesture(850);
    EXPECT_EQ(Lefts(), (std::vector<int> { -50, 463, 976 }));
}

TEST_F(Strip, InertiaAndEndEventsScrollLikeAnyOther)
{
    WritePictures(3);
    Open();
    Gesture(300, { ui::gfBegin });
    Gesture(250);
    Gesture(230, { ui::gfInertia });
    // The four positions add up to 300 - 225 = 75 to the left; the flags make no difference to the
    // distance.
    Gesture(225, { ui::gfInertia, ui::gfEnd });
    EXPECT_EQ(Lefts(), (std::vector<int> { -75, 438, 951 }));
}

// Two pictures abut, cover the panel and stand where the pan put them, modulo the strip's length.
TEST_F(Strip, TwoPicturesAlternateEndlesslyEitherWay)
{
    WritePictures(2);
    Open();
    // Where picture 0 would stand if nothing ever wrapped; it carries over from the left run to
    // the right run.
    int offset = 0;
    auto check = [&](int step) {
        const std::vector<int> lefts = Lefts();
        EXPECT_EQ(std::abs(lefts[0] - lefts[1]), W) << "step " << step;
        const int first = std::min(lefts[0], lefts[1]);
        EXPECT_LE(first, 0) << "step " << step;
        // The row's right end, two widths on from its left edge, must reach the panel's right
        // edge.
        EXPECT_GE(first + 2 * W, W) << "step " << step;
        // % keeps the sign of its left side in C++, so the length is added and the remainder taken
        // again. Wrapping shifts a picture by whole strip lengths of 1026, which this cancels.
        EXPECT_EQ(((lefts[0] - offset) % (2 * W) + 2 * W) % (2 * W), 0) << "step " << step;
    };
    // 40 steps of 70 are 2800 pixels, more than two strip lengths; the 80 steps back cross the
    // start and go as far beyond it.
    for (auto [direction, steps] : { std::pair { -1, 40 }, std::pair { +1, 80 } }) {
        SCOPED_TRACE(direction < 0 ? "to the left" : "to the right");
        Pan({ 0 });
        for (int step = 1; step <= steps; ++step) {
            Gesture(direction * step * 70);
            offset += direction * 70;
            check(step);
        }
    }
}

TEST_F(Strip, LonePictureComesBackInOnTheOtherSide)
{
    WritePictures(1);
    Open();
    // Each move goes on from where the last one ended. From -513 one pixel left gives -514, the
    // right edge at -1, and 513 + 513 is added: 512. On the way back 513 still stays, and 514
    // becomes -512.
    const PanCase moves[] = {
        { "follows the finger", { 0, -300 }, { -300 } },
        { "right edge at 0 stays", { 0, -213 }, { -513 } },
        { "wholly left: comes in from the right", { 0, -1 }, { 512 } },
        { "and keeps going", { 0, -186 }, { 326 } },
        { "back the other way: left edge at the panel's width stays", { 0, 187 }, { 513 } },
        { "wholly right: comes in from the left", { 0, 1 }, { -512 } },
    };
    for (const PanCase& move : moves) {
        SCOPED_TRACE(move.name);
        Pan(move.xs);
        EXPECT_EQ(Lefts(), move.lefts);
    }
}

// Real touches and mouse drags on the shown form.
class StripByHand : public Strip {
protected:
    void SetUp() override
    {
        Strip::SetUp();
        WritePictures(3);
        Open();
        Show();
    }

    void Swipe(QPoint from, QPoint to, int steps, int pauseMs, int restMs)
    {
        // Points in the panel's coordinates: the pictures move under the finger.
        QWidget* panel = form->Panel1;
        QTest::touchEvent(form.get(), device).press(0, from, panel);
        for (int i = 1; i <= steps; ++i) {
            QTest::qWait(pauseMs);
            // Multiplied before dividing, so that the last step lands exactly on the end point.
            QTest::touchEvent(form.get(), device).move(0, from + (to - from) * i / steps, panel);
        }
        // A rest before the lift lets the finger's speed die down; without one the strip may glide
        // on.
        QTest::qWait(restMs);
        QTest::touchEvent(form.get(), device).release(0, to, panel);
    }

    // Waits until the strip has stood still for a while.
    void Settle()
    {
        // The glide goes on through the event loop after the lift, so the end is found by
        // comparing positions 100 ms apart, for 10 s at the most.
        QElapsedTimer timer;
        timer.start();
        std::vector<int> before;
        do {
            before = Lefts();
            QTest::qWait(100);
        } while (Lefts() != before && timer.elapsed() < 10000);
    }

    static inline QPointingDevice* device = QTest::createTouchDevice();
};

TEST_F(StripByHand, SlowSwipeOnAPictureMovesTheStripWithTheFinger)
{
    // The 200 ms rest is what allows an exact -100 to be expected.
    Swipe({ 400, 150 }, { 300, 150 }, 10, 10, 200);
    Settle();
    EXPECT_EQ(Lefts(), (std::vector<int> { -100, 413, 926 }));
}

TEST_F(StripByHand, VerticalSwipeMovesNothing)
{
    Swipe({ 300, 50 }, { 300, 250 }, 10, 10, 0);
    Settle();
    EXPECT_EQ(Lefts(), (std::vector<int> { 0, 513, 1026 }));
}

TEST_F(StripByHand, FlickGlidesOnAfterTheLift)
{
    std::vector<TGestureEventInfo> seen;
    // The capture copies the form's own handler before the assignment replaces it, so the strip
    // still moves while the events are recorded.
    form->Panel1->OnGesture = [&, handler = form->Panel1->OnGesture](
                                  QObject* sender, const TGestureEventInfo& info, bool& handled) {
        seen.push_back(info);
        handler(sender, info, handled);
    };
    // Eight quick steps of 25 pixels and no rest, so the finger is still moving fast when it
    // lifts.
    Swipe({ 450, 150 }, { 250, 150 }, 8, 8, 0);
    Settle();

    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().Flags.Contains(ui::gfEnd));
    EXPECT_GT(
        std::count_if(seen.begin(), seen.end(), [](auto& e) { return e.Flags.Contains(ui::gfInertia); }), 2);
    // From the begin event to the end event; the finger itself covers 200, so anything beyond that
    // is glide.
    const int moved = seen.front().Location.X - seen.back().Location.X;
    EXPECT_GT(moved, 200) << "kept scrolling after the lift";
    const std::vector<int> lefts = Lefts();
    // The glide's length is not known beforehand, so the position is compared with the distance
    // the events reported, modulo the strip's length.
    EXPECT_EQ(((lefts[0] + moved) % (3 * W) + 3 * W) % (3 * W), 0) << "the strip went as far as the pan";
    const int first = *std::min_element(lefts.begin(), lefts.end());
    EXPECT_LE(first, 0);
    EXPECT_GE(first + 3 * W, W);
}

TEST_F(StripByHand, LeftButtonDragPansToo)
{
    // Pressed on the picture; then the panel has the mouse, as it took the press.
    QTest::mousePress(pictures[0], Qt::LeftButton, {}, { 100, 100 });
    // Five moves of 20 pixels from the press at 100. The 300 ms delay before the release serves as
    // the rest does in a swipe.
    for (int x = 80; x >= 0; x -= 20)
        QTest::mouseMove(form->Panel1, { x, 110 }, 10);
    QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, { 0, 110 }, 300);
    Settle();
    EXPECT_EQ(Lefts(), (std::vector<int> { -100, 413, 926 }));
}

} // namespace
