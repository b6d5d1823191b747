#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// The full paths of the folder's JPEG files: regular files (or links to them) whose names end in
// ".jpg" or ".jpeg" in any letter case, hidden ones included, subfolders not searched. The order
// is by name without regard to case, so that it is the same on every file system.
//
// A folder that cannot be read raises rtl::EOSError naming the folder and the system's reason,
// e.g. Cannot read the folder "/srv/photos": Permission denied.
QStringList JpegFilesIn(const QString& folder);

} // namespace ui
