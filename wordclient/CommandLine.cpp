#include "wordclient/CommandLine.h"

namespace wordclient {

void AddOptions(cmdline::TCommandLine& line, TServerOptions& options)
{
    line.Text("host", "NAME", "The server's host name (default localhost).", options.host);
    line.RemotePort("port", "The server's TCP port (default 211).", options.port);
}

void ApplyCommandLine(const TServerOptions& options, remoting::TSQLConnection& connection)
{
    if (!options.host.empty())
        connection.SetParamValue("HostName", options.host);
    if (options.port != 0)
        connection.SetParamValue("Port", std::to_string(options.port));
}

} // namespace wordclient
