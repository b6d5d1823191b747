#pragma once

#include "platform/remoting/TSQLConnection.h"
#include "platform/ui/application/TCommandLine.h"

#include <QStringList>

namespace wordclient {

// --host NAME and --port N (1 to 65535) point the connection at a server elsewhere.
void AddOptions(ui::TCommandLine& line);

// Applies --host and --port of arguments that passed AddOptions' command line; without them the
// driver's defaults stay.
void ApplyCommandLine(const QStringList& arguments, remoting::TSQLConnection& connection);

} // namespace wordclient
