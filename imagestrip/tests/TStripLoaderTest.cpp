/*
 * Checks the loader by itself, with decode functions that only make blank pictures, sleep or
 * throw, so no picture file is needed. Each test builds a loader, connects a record to its signals
 * and runs the event loop until loading is over, then compares what was recorded. Connecting after
 * construction loses nothing, though workers already run: signals come from queued calls, which
 * wait for the event loop.
 */
#include "imagestrip/TStripLoader.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

using imagestrip::TStripLoader;

// A picture whose width tells which file it came from: "3" gives a picture 3 pixels wide.
QImage Numbered(const QString& path)
{
    return QImage(path.toInt(), 1, QImage::Format_ARGB32_Premultiplied);
}

struct TRecord {
    QList<int> loaded;
    QList<int> widths;
    QList<int> failed;
    QStringList messages;
    int finished = 0;
};

void Record(TStripLoader& loader, TRecord& record)
{
    QObject::connect(&loader, &TStripLoader::Loaded, [&](int index, const QImage& picture) {
        record.loaded.append(index);
        record.widths.append(picture.width());
    });
    QObject::connect(&loader, &TStripLoader::Failed, [&](int index, const QString& message) {
        record.failed.append(index);
        record.messages.append(message);
    });
    QObject::connect(&loader, &TStripLoader::Finished, [&] { ++record.finished; });
}

bool WaitUntilFinished(const TStripLoader& loader)
{
    // qWaitFor processes events while it polls; a plain sleep would leave the queued deliveries
    // undone and Loading() true.
    return QTest::qWaitFor([&] { return !loader.Loading(); }, 20000);
}

TEST(StripLoader, HandsOverInFileOrderWhicheverDecodesFirst)
{
    // The first file is the slowest to decode.
    TStripLoader loader({ "1", "2", "3", "4", "5", "6" }, [](const QString& path) {
        // With several workers the other five results are ready long before this one and wait in
        // their slots until index 0 is delivered.
        if (path == "1")
            QThread::msleep(200);
        return Numbered(path);
    });
    TRecord record;
    Record(loader, record);
    ASSERT_TRUE(WaitUntilFinished(loader));
    EXPECT_EQ(record.loaded, QList<int>({ 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(record.widths, QList<int>({ 1, 2, 3, 4, 5, 6 }));
    EXPECT_TRUE(record.failed.isEmpty());
    EXPECT_EQ(record.finished, 1);
}

TEST(StripLoader, TheFirstPicturesArriveWhileTheLastStillDecodes)
{
    // The last file decodes only once the first has been handed over: a loader that handed over
    // nothing before everything was decoded would never finish.
    std::atomic<bool> firstShown { false };
    TStripLoader loader({ "1", "2" }, [&](const QString& path) {
        if (path == "2") {
            // At least 2000 times 5 ms, about 10 s, so a failure here shows up before the 20 s
            // limit of WaitUntilFinished.
            for (int i = 0; i < 2000 && !firstShown; ++i)
                QThread::msleep(5);
            if (!firstShown)
                throw std::runtime_error("the first picture was not handed over in time");
        }
        return Numbered(path);
    });
    TRecord record;
    Record(loader, record);
    // Runs on the test's thread while a worker polls the flag, which is why the flag is atomic.
    QObject::connect(&loader, &TStripLoader::Loaded, [&](int index, const QImage&) {
        if (index == 0)
            firstShown = true;
    });
    ASSERT_TRUE(WaitUntilFinished(loader));
    EXPECT_EQ(record.loaded, QList<int>({ 0, 1 }));
    EXPECT_TRUE(record.messages.isEmpty()) << record.messages.join(' ').toStdString();
}

TEST(StripLoader, TheFirstFailureEndsTheLoadingAndIsReportedOnce)
{
    // Index 2 fails first in file order. The second bad file, at index 4, must stay unreported
    // even if a worker met it earlier.
    TStripLoader loader({ "1", "2", "bad", "4", "bad", "6" }, [](const QString& path) {
        if (path == "bad")
            throw std::runtime_error("Cannot read picture \"bad\"");
        return Numbered(path);
    });
    TRecord record;
    Record(loader, record);
    ASSERT_TRUE(WaitUntilFinished(loader));
    QTest::qWait(50); // deliveries still queued must not come through
    EXPECT_EQ(record.loaded, QList<int>({ 0, 1 }));
    EXPECT_EQ(record.failed, QList<int>({ 2 }));
    EXPECT_EQ(record.messages, QStringList({ "Cannot read picture \"bad\"" }));
    EXPECT_EQ(record.finished, 1);
}

TEST(StripLoader, NoFilesFinishAtOnceAndDestroyingItMidwayStopsTheWorkers)
{
    {
        TStripLoader loader({}, Numbered);
        TRecord record;
        Record(loader, record);
        ASSERT_TRUE(WaitUntilFinished(loader));
        EXPECT_EQ(record.finished, 1);
    }
    std::atomic<int> decoded { 0 };
    {
        QStringList many;
        for (int i = 1; i <= 500; ++i)
            many.append(QString::number(i));
        // The paths alone would take 500 times 2 ms of decoding, shared among the workers; the
        // destructor sets the stop flag and joins them long before that.
        TStripLoader loader(many, [&](const QString& path) {
            QThread::msleep(2);
            ++decoded;
            return Numbered(path);
        });
    } // destroyed at once, without an event loop to deliver anything
    // Reading the count here is final: the workers have been joined, and decoded outlives the
    // loader.
    EXPECT_LT(decoded, 500);
}

} // namespace
