/*
 * Runs the folder listing on real files in a temporary directory and checks which entries it
 * takes, their order and the text of its errors. Names() reduces the returned paths to file names
 * after checking that they are absolute. ListingError() turns a raised rtl::EOSError into a
 * string, so success and failure are both compared as plain values.
 */
#include "platform/ui/imaging/JpegFolder.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/imaging/tests/Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

using ui::JpegFilesIn;

class JpegFolderTest : public testing::Test {
protected:
    void Touch(const QString& name)
    {
        ASSERT_TRUE(QFile(FDir.filePath(name)).open(QIODevice::WriteOnly)) << name.toStdString();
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

// The message of the error that listing the folder raises, or "" if it lists.
std::string ListingError(const QString& folder)
{
    try {
        JpegFilesIn(folder);
    } catch (const rtl::EOSError& e) {
        return e.Message();
    }
    return {};
}

TEST_F(JpegFolderTest, TakesJpgAndJpegInAnyCaseByNameAndNothingElse)
{
    for (const char* name :
        { "b.JPG", "a.jpg", "C.Jpg", "d.jpeg", "E.JPEG", "e.jpg.txt", "fjpg", ".hidden.jpg", "g.png" })
        Touch(name);
    // A folder and a dangling link both end in .jpg, so a filter that looked at names alone would
    // list them; the expected list has neither.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.jpg"));
    ASSERT_TRUE(QFile::link(FDir.filePath("nowhere"), FDir.filePath("dangling.jpg")));

    // The order ignores case: by character code "C.Jpg" and "E.JPEG" would come before "a.jpg".
    EXPECT_EQ(Names(JpegFilesIn(FDir.path())),
        QStringList({ ".hidden.jpg", "a.jpg", "b.JPG", "C.Jpg", "d.jpeg", "E.JPEG" }));
}

TEST_F(JpegFolderTest, AFolderThatCannotBeReadIsNamedWithTheSystemsReason)
{
    Touch("notes.txt");
    EXPECT_EQ(ListingError(FDir.filePath("notes.txt")),
        "Cannot read the folder \"" + FDir.filePath("notes.txt").toStdString() + "\": Not a directory");
    EXPECT_EQ(ListingError(FDir.filePath("missing")),
        "Cannot read the folder \"" + FDir.filePath("missing").toStdString()
            + "\": No such file or directory");

    const QString locked = ui::tests::MakeLockedFolder(FDir.path());
    // As root the lambda runs in a forked child and only its returned string comes back, so the
    // expectation has to stay out here in the test process.
    EXPECT_EQ(ui::tests::AsUnprivileged([&] { return ListingError(locked); }),
        "Cannot read the folder \"" + locked.toStdString() + "\": Permission denied");
    ui::tests::UnlockFolder(locked);
}

} // namespace
