/*
 * Turns command-line options into connection parameters in two steps. AddOptions registers the
 * options and their checks, which fill a TServerOptions as values are read; ApplyCommandLine then
 * copies what was given to the connection. It has to run after the parsing and before the
 * connection is opened for the settings to count.
 */
#include "wordclient/CommandLine.h"

#include "platform/remoting/TDBXConnection.h"
#include "platform/remoting/TDBXTunnelChannel.h"

#include <stdexcept>

namespace wordclient {

// The check functions keep a reference to options, so it must outlive the parsing.
void AddOptions(cmdline::TCommandLine& line, TServerOptions& options)
{
    line.Text("host", "NAME", "The server's host name (default localhost).", options.host);
    line.RemotePort("port", "The server's port (default 211 for tcp, 8080 for http).", options.port);
    line.Checked("protocol", "tcp|http",
        "tcp: the server's Remoting TCP port (the default); http: its HTTP port, through the tunnel "
        "that passes HTTP proxies.",
        [&options](const std::string& value) {
            if (value != "tcp" && value != "http")
                throw std::invalid_argument("must be tcp or http");
            // Reached only for the two accepted words, so anything but http here means tcp.
            options.http = value == "http";
        });
    // Checked here, so that a prefix that is no path ends the start with why, not the first click.
    line.Checked("path", "PREFIX",
        "With --protocol http: the path under which the host mounts the service (such as /app).",
        [&options](const std::string& value) {
            // Called only for its check: the result is dropped, and the prefix is stored below as
            // it was typed. A failure goes on as invalid_argument with the same message, the type
            // the protocol check throws too.
            try {
                remoting::TDBXTunnelChannel::TunnelPath(value);
            } catch (const std::exception& e) {
                throw std::invalid_argument(e.what());
            }
            options.path = value;
        });
    line.Flag("tls",
        "Speak TLS to the server (a wordserver started with --tls-cert); its certificate must be for "
        "the host and signed by a CA the system trusts, or by --ca.",
        options.tls);
    line.Text("ca", "FILE",
        "The CA certificate (PEM) that the server's certificate must be signed by; implies --tls.",
        options.caFile);
    line.Checked("user", "NAME",
        "Sign in as this user (on a wordserver started with --users); the password is asked in a "
        "dialog when the first run connects. Without --tls only a server on this machine is sent it.",
        [&options](const std::string& value) {
            try {
                remoting::TDBXConnection::CheckUserName(value);
            } catch (const std::exception& e) {
                throw std::invalid_argument(e.what());
            }
            // Reached only when CheckUserName did not throw, so a rejected name leaves the earlier
            // value in place.
            options.user = value;
        });
}

// Writes a parameter only for a value that differs from its empty default. With just --host alpha
// and --protocol http, HostName and CommunicationProtocol are set, while Port, URLPath and the
// rest stay untouched.
void ApplyCommandLine(const TServerOptions& options, remoting::TSQLConnection& connection)
{
    if (!options.host.empty())
        connection.SetParamValue("HostName", options.host);
    if (options.port != 0)
        connection.SetParamValue("Port", std::to_string(options.port));
    if (options.http)
        connection.SetParamValue("CommunicationProtocol", "http");
    // Written whenever a prefix was given, whichever protocol was chosen.
    if (!options.path.empty())
        connection.SetParamValue("URLPath", options.path);
    // A CA given says the server speaks TLS: it is never ignored.
    if (options.tls || !options.caFile.empty())
        connection.SetParamValue("TLS", "True");
    if (!options.caFile.empty())
        connection.SetParamValue("TLSCAFile", options.caFile);
    if (!options.user.empty())
        connection.SetParamValue("DSAuthenticationUser", options.user);
}

} // namespace wordclient
