#include "wordclient/CommandLine.h"

namespace wordclient {

void AddOptions(ui::TCommandLine& line)
{
    line.AddOption({ "host", "The server's host name (default localhost).", "name" });
    line.AddPortOption({ "port", "The server's TCP port (default 211).", "number" });
}

void ApplyCommandLine(const QStringList& arguments, remoting::TSQLConnection& connection)
{
    ui::TCommandLine line("wordclient", {});
    AddOptions(line);
    if (line.Parse(arguments))
        return; // refused at start already
    if (line.IsSet("host"))
        connection.SetParamValue("HostName", line.Value("host").toStdString());
    if (line.IsSet("port"))
        connection.SetParamValue("Port", line.Value("port").toStdString());
}

} // namespace wordclient
