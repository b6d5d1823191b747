#include "wordclient/CommandLine.h"

#include <QCommandLineParser>

namespace wordclient {

void ApplyCommandLine(const QStringList& arguments, remoting::TSQLConnection& connection)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("Sends a text to the string service and lists the words it reverses.");
    parser.addHelpOption();
    const QCommandLineOption host("host", "The server's host name (default localhost).", "name");
    const QCommandLineOption port("port", "The server's TCP port (default 211).", "number");
    parser.addOptions({ host, port });
    parser.process(arguments);
    if (parser.isSet(host))
        connection.SetParamValue("HostName", parser.value(host).toStdString());
    if (parser.isSet(port))
        connection.SetParamValue("Port", parser.value(port).toStdString());
}

} // namespace wordclient
