/*
 * Checks which files of a folder count as pictures, how they are ordered, and when the fallback
 * folder takes over. Each test gets its own temporary folder, fills it with empty files through
 * Touch and compares bare file names through Names.
 */
#include "picstack/PictureFiles.h"

#include "platform/ui/imaging/tests/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace picstack;

class PictureFilesTest : public testing::Test {
protected:
    // The file's content does not matter for the listing.
    void Touch(const QString& name)
    {
        QFile file(FDir.filePath(name));
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    }

    QStringList Names(const QStringList& paths)
    {
        QStringList names;
        for (const QString& path : paths) {
            EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
            names.append(QFileInfo(path).fileName());
        }
        return names;
    }

    QTemporaryDir FDir;
};

TEST_F(PictureFilesTest, MatchesJpgAndJpegInAnyCaseAndNothingElse)
{
    for (const char* name :
        { "b.JPG", "a.jpg", "C.Jpg", "d.jpeg", "E.JPEG", "e.jpg.txt", "fjpg", ".hidden.jpg" })
        Touch(name);
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.jpg"));

    // The order ignores case: by character code "C.Jpg" would come before "a.jpg". "fjpg" has no
    // dot, "e.jpg.txt" ends in another suffix, and "folder.jpg" is a directory.
    EXPECT_EQ(Names(JpegFiles(FDir.path())),
        QStringList({ ".hidden.jpg", "a.jpg", "b.JPG", "C.Jpg", "d.jpeg", "E.JPEG" }));
}

TEST_F(PictureFilesTest, AFolderThatCannotBeReadIsNamedAndNotTakenForAnEmptyOne)
{
    QTemporaryDir fallback;
    // With a picture in the fallback, an unreadable folder taken for an empty one would give a
    // list and so "no error".
    QFile(fallback.filePath("wall.jpg")).open(QIODevice::WriteOnly);
    const QString locked = ui::tests::MakeLockedFolder(FDir.path());
    const std::string message = ui::tests::AsUnprivileged([&]() -> std::string {
        try {
            StackPictureFiles(locked, fallback.path());
        } catch (const rtl::EOSError& e) {
            return e.Message();
        }
        return "no error";
    });
    // Unlocked before the comparison, so that the temporary folder can be removed whatever the
    // result.
    ui::tests::UnlockFolder(locked);
    EXPECT_EQ(message, "Cannot read the folder \"" + locked.toStdString() + "\": Permission denied");
}

TEST_F(PictureFilesTest, AMissingFolderIsNotFound)
{
    try {
        JpegFiles(FDir.filePath("no such folder"));
        FAIL() << "no error";
    } catch (const EDirectoryNotFoundException& e) {
        EXPECT_EQ(e.Message(), "The specified path was not found");
    }
}

TEST_F(PictureFilesTest, FallsBackOnlyWhenTheCurrentFolderHasNoPicture)
{
    QTemporaryDir fallback;
    QFile(fallback.filePath("wall.jpg")).open(QIODevice::WriteOnly);

    EXPECT_EQ(Names(StackPictureFiles(FDir.path(), fallback.path())), QStringList({ "wall.jpg" }));

    Touch("own.jpg");
    EXPECT_EQ(Names(StackPictureFiles(FDir.path(), fallback.path())), QStringList({ "own.jpg" }));
    // A missing fallback does not matter as long as the folder has a picture of its own.
    EXPECT_EQ(Names(StackPictureFiles(FDir.path(), FDir.filePath("missing"))), QStringList({ "own.jpg" }));
}

TEST_F(PictureFilesTest, NoPictureAndNoFallbackFolderIsNotFound)
{
    Touch("notes.txt");
    EXPECT_THROW(StackPictureFiles(FDir.path(), FDir.filePath("missing")), EDirectoryNotFoundException);
}

} // namespace
