#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

// The picture benches' peer: vipsthumbnail makes every file's picture at `size` (within it, keeping
// the aspect, or with `exact` just that size), one process per file and as many at once as there are
// cores, each into outDir as <name>.v.
inline void VipsThumbnails(const QStringList& paths, QSize size, bool exact, const QString& outDir)
{
    std::string command = "printf '%s\\n'";
    for (const QString& path : paths)
        command += " '" + path.toStdString() + "'";
    command += " | xargs -P " + std::to_string(std::max(1u, std::thread::hardware_concurrency()))
        + " -I{} vipsthumbnail {} --size '" + std::to_string(size.width()) + "x"
        + std::to_string(size.height()) + (exact ? "!" : "") + "' -o '" + outDir.toStdString() + "/%s.v'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("vipsthumbnail failed: " + command);
}

} // namespace bench
