#pragma once

#include "platform/remoting/TDBXConnection.h"

#include <string>
#include <string_view>
#include <vector>

namespace remoting {

// The connection component of a client: a driver name and "Name=Value" parameters, opened and
// closed around the work. The "Remoting" driver reaches a remote-method server; every parameter the
// lines leave out takes the driver's default: "HostName" localhost, "CommunicationProtocol"
// tcp/ip, "Port" 211 (8080 for http), a transfer buffer of 32 KB ("BufferKBSize") and a read
// timeout of 30000 ms ("ReadTimeout"; 0 waits for ever): a server silent for longer fails the
// call. "CommunicationProtocol" http goes through the server's HTTP tunnel instead of its TCP
// port, under "URLPath" (empty, or the prefix of a host that mounts the service below "/").
// "TLS" True speaks TLS, with the server's certificate checked against "TLSCAFile" (empty: the
// system's trust store). "DSAuthenticationUser" and "DSAuthenticationPassword" sign in on a server
// that asks for them; without TLS only on this machine, so that no password crosses a network
// readable.
class TSQLConnection {
public:
    TSQLConnection() = default;
    ~TSQLConnection() { Close(); }
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    std::string DriverName;
    // The driver prompts for nothing: a program that signs in asks for the password itself and puts
    // it in "DSAuthenticationPassword".
    bool LoginPrompt { true };
    std::vector<std::string> Params;

    // The value of a parameter: the last "Name=..." line of Params, else the driver's default.
    std::string ParamValue(std::string_view name) const;
    // Replaces the parameter's line, or adds one.
    void SetParamValue(std::string_view name, std::string_view value);
    // Removes the parameter's lines, so that it takes the driver's default again.
    void RemoveParam(std::string_view name);

    // Fails with TDBXError for another driver, protocol, a bad port or path, or when the server
    // cannot be reached, and with ERemoteException when it refuses the sign-in; the connection is
    // then still closed.
    void Open();
    void Close() noexcept { FDBXConnection.Close(); }
    bool Connected() const { return FDBXConnection.Connected(); }

    // The open connection that commands are made on; null while closed.
    TDBXConnection* DBXConnection() { return Connected() ? &FDBXConnection : nullptr; }

private:
    TDBXConnection FDBXConnection;
};

} // namespace remoting
