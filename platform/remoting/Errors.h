#pragma once

#include "platform/rtl/Exception.h"

#include <string>

namespace remoting {

// A frame or message that breaks the wire protocol, or a REST path that cannot be read.
RTL_DECLARE_EXCEPTION(EProtocolError, rtl::Exception);
// A class or method that the server does not publish.
RTL_DECLARE_EXCEPTION(EMethodNotFound, rtl::Exception);
// A failure of the client side: not connected, not prepared, a value of the wrong kind, a lost link.
RTL_DECLARE_EXCEPTION(TDBXError, rtl::Exception);
// The peer closed the connection or the link failed; the connection is of no further use.
RTL_DECLARE_EXCEPTION(EConnectionLost, rtl::Exception);
// A server that is serving as many connections as it may: try again later.
RTL_DECLARE_EXCEPTION(EServerBusy, rtl::Exception);
// A TLS connection that could not be made: the server's certificate was refused (and why), or the
// handshake failed.
RTL_DECLARE_EXCEPTION(ETLSError, rtl::Exception);
// Sign-in on a server with a users file: a wrong name or password, an address that must wait after
// too many failures, a request before the connection signed in.
RTL_DECLARE_EXCEPTION(ESignInFailed, rtl::Exception);
RTL_DECLARE_EXCEPTION(ESignInThrottled, rtl::Exception);
RTL_DECLARE_EXCEPTION(ESignInRequired, rtl::Exception);
// A socket that cannot be opened, bound or listened on.
RTL_DECLARE_EXCEPTION(ESocketError, rtl::EOSError);

// An error raised on the other side of a connection, rebuilt here with the class name it had there,
// so that "<ClassName>: <message>" reads the same on both ends.
class ERemoteException : public rtl::Exception {
public:
    ERemoteException(std::string className, const std::string& message)
        : rtl::Exception(message)
        , FClassName(std::move(className))
        , FMessage(message)
    { }
    const char* ClassName() const noexcept override { return FClassName.c_str(); }
    // The texts as the peer sent them, zero bytes included (ClassName and Message end at the first).
    const std::string& WholeClassName() const noexcept { return FClassName; }
    const std::string& WholeMessage() const noexcept { return FMessage; }

private:
    std::string FClassName;
    std::string FMessage;
};

} // namespace remoting
