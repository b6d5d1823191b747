#pragma once

#include "platform/net/TTLSFailureLog.h"

#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace net {

// A certificate or key that cannot be used, or a TLS setting the library refuses.
class ETLSSetup : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one place where the servers' and the client's TLS is set: protocol versions (1.2 and 1.3),
// the cipher list (forward secrecy only, AEAD only, so no RSA key exchange and no CBC), no session
// tickets (their key would outlive a reload), ALPN "http/1.1" on an HTTP port, and the client's
// verification of the chain and of the host name. A server holds one TTLSPolicy for all its ports;
// each connection takes the context that is current when it is accepted, so Reload (on SIGHUP)
// changes what new connections get and leaves the ones under way alone.
class TTLSPolicy {
public:
    enum class TPort { Frames, HTTP };

    // Reads and checks the pair; fails with ETLSSetup saying what is wrong with which file.
    TTLSPolicy(std::string certFile, std::string keyFile);

    // A server's --tls-cert and --tls-key: nothing when neither is given, ETLSSetup when only one
    // is or the pair cannot be used.
    static std::shared_ptr<TTLSPolicy> FromFiles(const std::string& certFile, const std::string& keyFile);

    std::shared_ptr<boost::asio::ssl::context> Context(TPort port) const;
    // Reads the pair again. On failure the old pair stays in use and the reason is returned.
    std::optional<std::string> Reload();
    const std::string& CertFile() const { return FCertFile; }
    // Where the server's ports log the handshakes that fail.
    TTLSFailureLog& Failures() const { return FFailures; }

    // A client's context: verifies the chain against `caFile`, or the system's trust store when
    // it is empty. The host name is checked per connection (VerifyHost).
    static std::shared_ptr<boost::asio::ssl::context> ClientContext(const std::string& caFile);
    // Makes the connection check that the certificate is the host's, and sends the name (SNI).
    static void VerifyHost(SSL* ssl, const std::string& host);
    // Why the server's certificate was refused, in words a user can act on; empty when it was not.
    static std::string VerifyFailure(SSL* ssl, const std::string& host);

    // Takes the TLS state of a finished handshake out of the stream that made it (whose in-memory
    // layer is then of no use) to read and write the descriptor itself: a connection that goes on
    // with blocking reads and writes holds only the state, not the stream's buffers. What the
    // stream had received already (a client's first request sent right after its handshake) is
    // decrypted into `early`. Nothing when it cannot be done.
    static std::shared_ptr<ssl_st> TakeOver(SSL* ssl, int descriptor, std::string& early);

    // How long a client may take for its whole handshake before the connection is closed.
    static constexpr std::chrono::seconds DefaultHandshakeTimeout { 30 };

private:
    struct TPair {
        std::shared_ptr<boost::asio::ssl::context> frames, http;
    };
    TPair Load() const;

    std::string FCertFile, FKeyFile;
    mutable std::mutex FLock;
    TPair FCurrent;
    mutable TTLSFailureLog FFailures;
};

} // namespace net
