#include "picstack/PictureFiles.h"

#include <QDir>

namespace picstack {

QStringList JpegFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        throw EDirectoryNotFoundException("The specified path was not found");
    QStringList paths;
    const auto filters = QDir::Files | QDir::Hidden; // name filters ignore case unless told otherwise
    for (const QString& name :
        dir.entryList({ QStringLiteral("*.jpg") }, filters, QDir::Name | QDir::IgnoreCase))
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

QStringList StackPictureFiles(const QString& currentFolder, const QString& fallbackFolder)
{
    QStringList paths = JpegFiles(currentFolder);
    if (paths.isEmpty())
        paths = JpegFiles(fallbackFolder);
    return paths;
}

} // namespace picstack
