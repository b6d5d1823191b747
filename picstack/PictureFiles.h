#pragma once

#include "picstack/Errors.h"

#include <QString>
#include <QStringList>

namespace picstack {

// Where the stack's pictures come from when the current folder has none.
inline const QString WallpaperFolder = QStringLiteral("/usr/share/backgrounds");

// The full paths of the folder's files whose names end in ".jpg" or ".jpeg" in any letter case;
// subfolders are not searched. The order is by name, without regard to case, so that the stack
// comes out the same on every file system. Raises EDirectoryNotFoundException "The specified path
// was not found" if the folder does not exist, and rtl::EOSError naming the folder and the system's
// reason if it exists but cannot be read.
QStringList JpegFiles(const QString& folder);

// The pictures of the stack: those of the given folder (the current folder unless the program was
// given another), or of the wallpaper folder when that folder has none.
QStringList StackPictureFiles(const QString& currentFolder, const QString& fallbackFolder = WallpaperFolder);

} // namespace picstack
