/*
 * Builds the OpenSSL contexts for servers and clients, and moves an established TLS state from its
 * stream onto the bare socket. A policy loads its files into two contexts, one per kind of port,
 * and replaces both together under a lock; Context hands out shared pointers, so a connection
 * keeps its own context across a Reload. Setup failures travel as ETLSSetup, which Reload turns
 * into a returned text. OpenSSL queues errors per thread, so the queue is cleared before a setup
 * whose reasons will be reported.
 */
#include "platform/net/TTLSPolicy.h"

#include "platform/rtl/TLog.h"

#include <boost/asio/ip/address.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

namespace net {

namespace ssl = boost::asio::ssl;

namespace {

// TLS 1.2's suites with ephemeral key exchange and an AEAD cipher; TLS 1.3 has only such suites.
constexpr const char* Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

// ALPN's wire format: a length byte, here 8, then that many characters with no terminating null.
constexpr unsigned char Http11[] = { 8, 'h', 't', 't', 'p', '/', '1', '.', '1' };

// The library's last error in words, and its queue emptied for the next one.
std::string LibraryError()
{
    std::string text;
    while (const auto code = ERR_get_error()) {
        char line[256];
        ERR_error_string_n(code, line, sizeof line);
        text = line; // the last is the most specific
    }
    return text.empty() ? "unknown error" : text;
}

// Opens the file only to learn whether it can be read, so that the message carries the system's
// reason, such as a missing file.
void CheckReadable(const std::string& file, const char* what)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f)
        throw ETLSSetup(
            "Cannot read the TLS " + std::string(what) + " \"" + file + "\": " + std::strerror(errno));
    std::fclose(f);
}

// Runs during the handshake with the client's protocol list in `in`. Without a match, NOACK lets
// the handshake go on with no protocol agreed, where a fatal alert would end it.
int SelectHttp11(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in,
    unsigned inLength, void*)
{
    unsigned char* chosen = nullptr;
    if (SSL_select_next_proto(&chosen, outLength, Http11, sizeof Http11, in, inLength)
        != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_NOACK;
    *out = chosen;
    return SSL_TLSEXT_ERR_OK;
}

// The library's socket BIO writes with write(2), whose SIGPIPE would end the process when the peer
// is gone (a close alert to a connection reset); this one sends with MSG_NOSIGNAL, and is the
// library's socket BIO in all else.
int SendWithoutSignal(BIO* bio, const char* data, int size)
{
    const auto sent = ::send(
        static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
    BIO_clear_retry_flags(bio);
    // A full non-blocking socket is marked for retry, so the TLS layer reports that it wants to
    // write, not that the connection broke.
    if (sent <= 0 && BIO_sock_should_retry(static_cast<int>(sent)))
        BIO_set_retry_write(bio);
    return static_cast<int>(sent);
}

const BIO_METHOD* SocketWithoutSignal()
{
    // Made once, on the first call, and kept until the process ends. If it could not be allocated
    // it stays null, which TakeOver checks for.
    static BIO_METHOD* const method = [] {
        const BIO_METHOD* socket = BIO_s_socket();
        BIO_METHOD* made = BIO_meth_new(BIO_TYPE_SOCKET, "socket without SIGPIPE");
        if (made) {
            BIO_meth_set_write(made, SendWithoutSignal);
            BIO_meth_set_read(made, BIO_meth_get_read(socket));
            BIO_meth_set_puts(made, BIO_meth_get_puts(socket));
            BIO_meth_set_ctrl(made, BIO_meth_get_ctrl(socket));
            BIO_meth_set_create(made, BIO_meth_get_create(socket));
            BIO_meth_set_destroy(made, BIO_meth_get_destroy(socket));
        }
        return made;
    }();
    return method;
}

// Applies to server and client contexts alike. The cipher list set here governs TLS 1.2 only;
// OpenSSL keeps the TLS 1.3 suites in a separate setting.
void Restrict(SSL_CTX* context)
{
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_TICKET);
    if (SSL_CTX_set_cipher_list(context, Ciphers) != 1)
        throw ETLSSetup("The TLS cipher list is refused: " + LibraryError());
}

std::shared_ptr<ssl::context> ServerContext(const std::string& cert, const std::string& key, bool http)
{
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    auto* native = context->native_handle();
    Restrict(native);
    SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE);
    // Under TLS 1.3, SSL_OP_NO_TICKET alone would still send tickets that refer to the server's
    // cache; a count of 0 sends none.
    SSL_CTX_set_num_tickets(native, 0);
    // Sessions are resumed from the server's own cache only, which a reload does not carry over.
    static constexpr unsigned char Id[] = "marrowind";
    // sizeof counts the terminating null, so the identifier is 9 bytes, not 10.
    SSL_CTX_set_session_id_context(native, Id, sizeof Id - 1);
    // The certificate goes in before the key, so that loading the key already compares the two and
    // a mismatch can be told from an unreadable key.
    if (SSL_CTX_use_certificate_chain_file(native, cert.c_str()) != 1)
        throw ETLSSetup("The TLS certificate \"" + cert + "\" cannot be used: " + LibraryError());
    const auto mismatch = [&] {
        return ETLSSetup("The TLS key \"" + key + "\" does not belong to the certificate \"" + cert + "\"");
    };
    if (SSL_CTX_use_PrivateKey_file(native, key.c_str(), SSL_FILETYPE_PEM) != 1) {
        // Peeked at, not taken, so that LibraryError still finds the error in the queue.
        if (ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH)
            throw mismatch();
        throw ETLSSetup("The TLS key \"" + key + "\" cannot be used: " + LibraryError());
    }
    if (SSL_CTX_check_private_key(native) != 1)
        throw mismatch();
    if (http)
        SSL_CTX_set_alpn_select_cb(native, SelectHttp11, nullptr);
    return context;
}

} // namespace

// Load reads both file names, so those members must stay declared before FCurrent. When it throws,
// no policy comes into being.
TTLSPolicy::TTLSPolicy(std::string certFile, std::string keyFile)
    : FCertFile(std::move(certFile))
    , FKeyFile(std::move(keyFile))
    , FCurrent(Load())
{ }

std::shared_ptr<TTLSPolicy> TTLSPolicy::FromFiles(const std::string& certFile, const std::string& keyFile)
{
    if (certFile.empty() && keyFile.empty())
        return nullptr;
    if (certFile.empty() || keyFile.empty())
        throw ETLSSetup("--tls-cert and --tls-key go together: give both, or neither for plaintext");
    return std::make_shared<TTLSPolicy>(certFile, keyFile);
}

TTLSPolicy::TPair TTLSPolicy::Load() const
{
    CheckReadable(FCertFile, "certificate");
    CheckReadable(FKeyFile, "key");
    ERR_clear_error();
    return { ServerContext(FCertFile, FKeyFile, false), ServerContext(FCertFile, FKeyFile, true) };
}

std::shared_ptr<ssl::context> TTLSPolicy::Context(TPort port) const
{
    std::lock_guard lock(FLock);
    return port == TPort::HTTP ? FCurrent.http : FCurrent.frames;
}

std::optional<std::string> TTLSPolicy::Reload()
{
    try {
        // The files are read before the lock is taken, so Context does not wait for them, and a
        // throw leaves FCurrent as it was.
        auto pair = Load();
        std::lock_guard lock(FLock);
        FCurrent = std::move(pair);
        return std::nullopt;
    } catch (const ETLSSetup& e) {
        return std::string(e.what());
    }
}

std::shared_ptr<ssl::context> TTLSPolicy::ClientContext(const std::string& caFile)
{
    ERR_clear_error();
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    auto* native = context->native_handle();
    Restrict(native);
    if (caFile.empty()) {
        if (SSL_CTX_set_default_verify_paths(native) != 1)
            throw ETLSSetup("The system's trust store cannot be read: " + LibraryError());
    } else {
        CheckReadable(caFile, "CA file");
        if (SSL_CTX_load_verify_locations(native, caFile.c_str(), nullptr) != 1)
            throw ETLSSetup("The CA file \"" + caFile + "\" cannot be used: " + LibraryError());
    }
    // Without this a client's handshake would go through even when the chain leads to no trusted
    // CA.
    SSL_CTX_set_verify(native, SSL_VERIFY_PEER, nullptr);
    return context;
}

std::shared_ptr<ssl_st> TTLSPolicy::TakeOver(SSL* ssl, int descriptor, std::string& early)
{
    // The records still in the stream's in-memory layer would go with it. A record that came only
    // in part stays inside the TLS state, whose next read takes the rest from the socket.
    for (;;) {
        char piece[16 * 1024];
        const int n = SSL_read(ssl, piece, sizeof piece);
        // Zero or less ends the loop whatever the cause; normally the in-memory layer has no
        // complete record left.
        if (n <= 0)
            break;
        early.append(piece, static_cast<std::size_t>(n));
    }
    ERR_clear_error();
    const BIO_METHOD* method = SocketWithoutSignal();
    BIO* socket = method ? BIO_new(method) : nullptr;
    // BIO_NOCLOSE leaves the descriptor to its owner: freeing the TLS state does not close the
    // socket.
    if (socket)
        BIO_set_fd(socket, descriptor, BIO_NOCLOSE);
    // The stream frees its own reference when it is destroyed; this extra one belongs to the
    // returned pointer and keeps the state alive after that. On failure the stream's layers are
    // still in place, but what was read into `early` has already left them.
    if (!socket || SSL_up_ref(ssl) != 1) {
        BIO_free(socket);
        return nullptr;
    }
    // The stream's in-memory pair goes, and the state reads and writes the socket itself.
    SSL_set_bio(ssl, socket, socket);
    // A record's header and body in one receive, and what came after them kept for the next read.
    SSL_set_read_ahead(ssl, 1);
    return std::shared_ptr<ssl_st>(ssl, SSL_free);
}

void TTLSPolicy::VerifyHost(SSL* ssl, const std::string& host)
{
    boost::system::error_code ec;
    boost::asio::ip::make_address(host, ec);
    if (!ec) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str());
        return;
    }
    // A star may stand only for a whole label: "*.example.com" can match, "www*.example.com"
    // cannot.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    SSL_set1_host(ssl, host.c_str());
    SSL_set_tlsext_host_name(ssl, host.c_str());
}

std::string TTLSPolicy::VerifyFailure(SSL* ssl, const std::string& host)
{
    // X509_V_OK is also the value before any certificate has been checked, so an empty answer does
    // not mean that the handshake succeeded.
    const long result = SSL_get_verify_result(ssl);
    switch (result) {
    case X509_V_OK:
        return {};
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "the server's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "the server's certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "the server's certificate is not for \"" + host + "\" (name mismatch)";
    // These all mean that the chain reaches no trusted CA, self-signed certificates included, so
    // they share one text.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "the server's certificate has an unknown issuer (not in the trusted CAs)";
    default:
        return std::string("the server's certificate was refused: ") + X509_verify_cert_error_string(result);
    }
}

} // namespace net
