#include "platform/ui/imaging/JpegFolder.h"

#include "platform/rtl/Exception.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <system_error>

namespace ui {

namespace {

// QDir lists an unreadable folder as empty; opening it ourselves tells why it cannot be read.
void CheckReadable(const QString& folder)
{
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        throw rtl::EOSError(QStringLiteral("Cannot read the folder \"%1\": %2")
                                .arg(QDir::toNativeSeparators(folder), QString::fromStdString(reason))
                                .toStdString());
    }
    closedir(dir);
}

} // namespace

QStringList JpegFilesIn(const QString& folder)
{
    CheckReadable(folder);
    const QDir dir(folder);
    QStringList paths;
    // Name filters ignore case unless told otherwise.
    const QStringList patterns { QStringLiteral("*.jpg"), QStringLiteral("*.jpeg") };
    for (const QString& name :
        dir.entryList(patterns, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase))
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

} // namespace ui
