#pragma once

#include "platform/remoting/TDSSessionSupervisor.h"
#include "platform/remoting/TDSWebSocketChannel.h"

#include <chrono>

namespace remoting {

class TDSServer;

// The WebSocket connections of an HTTP service: each, once its upgrade request is checked, is
// answered with the switch on a call thread and then served like a TCP connection, by the same
// session runner over a TDSWebSocketChannel, under the same supervisor: idle, it holds no thread.
// StopAll wakes and ends them all.
class TDSWebSocketConnections {
public:
    explicit TDSWebSocketConnections(TDSServer& server);

    std::chrono::milliseconds IdleTimeout { std::chrono::minutes(2) };
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };

    // Takes the descriptor of a connection whose upgrade request has been read and checked: a
    // call thread answers the request, and the connection is served until it ends.
    // `peer`: the handshake's address and the user it signed in as.
    void Serve(int descriptor, bool v6, std::shared_ptr<ssl_st> tls, TDSWebSocketChannel::TRequest request,
        TDSChannel::TPeer peer);
    std::size_t Count() const { return FSessions.Count(); }
    // True when the server serves its limit of connections (TCP and WebSocket together), and what
    // a handshake turned away is told.
    bool Full() const { return FSessions.Full(); }
    std::string BusyMessage() const { return FSessions.BusyMessage(); }
    // Ends every connection and frees its session; later connections are closed at once.
    void StopAll() { FSessions.StopAll(); }

private:
    TDSSessionSupervisor FSessions;
};

} // namespace remoting
