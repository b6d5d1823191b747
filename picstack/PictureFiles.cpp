/*
 * Lists the JPEG files to show, checking that a folder exists before reading it; a missing
 * fallback folder raises only when the first folder holds no pictures.
 */
#include "picstack/PictureFiles.h"

#include "platform/ui/imaging/JpegFolder.h"

#include <QDir>

namespace picstack {

QStringList JpegFiles(const QString& folder)
{
    if (!QDir(folder).exists())
        throw EDirectoryNotFoundException("The specified path was not found");
    return ui::JpegFilesIn(folder);
}

QStringList StackPictureFiles(const QString& currentFolder, const QString& fallbackFolder)
{
    QStringList paths = JpegFiles(currentFolder);
    if (paths.isEmpty())
        paths = JpegFiles(fallbackFolder);
    return paths;
}

} // namespace picstack
