#pragma once

#include "platform/remoting/TSQLConnection.h"

#include <QStringList>

namespace wordclient {

// --host and --port point the connection at a server elsewhere; without them the driver's
// defaults stay. --help prints the usage, and an unknown option the error, and both end the
// program, as QCommandLineParser does.
void ApplyCommandLine(const QStringList& arguments, remoting::TSQLConnection& connection);

} // namespace wordclient
