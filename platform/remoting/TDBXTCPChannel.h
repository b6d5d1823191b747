#pragma once

#include "platform/remoting/TDBXChannel.h"
#include "platform/remoting/TDSFrameChannel.h"

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace remoting {

// A client connection's frames over one TCP connection, the transport's own byte stream.
class TDBXTCPChannel : public TDBXChannel {
public:
    // Fails with TDBXError when no connection can be made. bufferKBSize is the size of each socket
    // read; readTimeout (zero: for ever) how long the server may keep the connection waiting for
    // a frame, or for room to write one.
    // With TLS, the handshake is made here: a certificate refused fails with ETLSError saying why.
    // With a user name, the SignIn frame is the first one sent (after the handshake); a server that
    // refuses it fails with its error as ERemoteException ("ESignInFailed", "ESignInThrottled").
    TDBXTCPChannel(const std::string& host, std::uint16_t port, int bufferKBSize,
        std::chrono::milliseconds readTimeout, const TDBXTLSSettings& tls = {},
        const TDBXSignInSettings& signIn = {});

    protocol::TFrame Exchange(const std::string& frame) override;

private:
    void SignIn(const TDBXSignInSettings& signIn);

    boost::asio::io_context FIO;
    std::unique_ptr<TDSChannel> FChannel;
    std::string FPeer; // host:port, for messages
};

} // namespace remoting
