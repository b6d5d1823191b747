#pragma once

#include "platform/remoting/Protocol.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <cstdint>
#include <string>

namespace remoting {

// What carries a client connection's frames to the server and back. The protocol is lockstep from
// the client's side (each frame it sends draws exactly one from the server: a signature, a result,
// a call-back or an error), so one exchange is all a carrier does; the commands build the frames
// and read the answers the same way whatever carries them.
class TDBXChannel {
public:
    TDBXChannel() = default;
    virtual ~TDBXChannel() = default;
    TDBXChannel(const TDBXChannel&) = delete;
    TDBXChannel& operator=(const TDBXChannel&) = delete;

    // Sends one whole frame and returns the server's next one, whose body stays valid until the
    // next exchange. A lost link or a server silent past the read timeout fails with
    // EConnectionLost, an answer that is no frame with EProtocolError; either way the channel is
    // of no further use.
    virtual protocol::TFrame Exchange(const std::string& frame) = 0;
};

// A client's TLS: off, or on with the server's certificate verified against the CA file (empty: the
// system's trust store) and checked to be the host's. There is no way to turn the checks off.
struct TDBXTLSSettings {
    bool enabled { false };
    std::string caFile {};
};

// Who a client signs in as: nobody when the user name is empty (nothing is sent then, not even the
// password), else the name and password that the transport carries in its own way.
struct TDBXSignInSettings {
    std::string user {};
    std::string password {};
};

// A socket connected to the host and port; fails with TDBXError naming both when none can be made.
// A password goes in the clear only to this machine: when the connection would carry one without
// TLS, a host with any address off loopback is refused, saying to use TLS, before any connection is
// tried. The addresses checked are the ones connected to, so a name that resolves otherwise later
// gains nothing.
boost::asio::ip::tcp::socket ConnectTo(boost::asio::io_context& context, const std::string& host,
    std::uint16_t port, const TDBXTLSSettings& tls = {}, const TDBXSignInSettings& signIn = {});

// "host:port", as messages name a server.
std::string PeerName(const std::string& host, std::uint16_t port);

} // namespace remoting
