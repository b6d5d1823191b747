#pragma once

#include "platform/remoting/TDSFrameChannel.h"

#include <boost/asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace remoting {

class TDBXCommand;

// A client connection to a remote-method server over TCP. Commands made by CreateCommand share it
// and run one at a time, on the thread that uses them.
class TDBXConnection {
public:
    TDBXConnection() = default;
    ~TDBXConnection();
    TDBXConnection(const TDBXConnection&) = delete;
    TDBXConnection& operator=(const TDBXConnection&) = delete;

    // Fails with TDBXError when no connection can be made. bufferKBSize is the size of each socket
    // read. readTimeout is how long the server may keep the connection waiting for any frame (or
    // for room to write one); when it runs out, the read or write fails with EConnectionLost and
    // the connection closes, so a server that accepts and never answers cannot hold the client for
    // ever. Zero waits for ever.
    void Open(const std::string& host = "127.0.0.1", std::uint16_t port = 211, int bufferKBSize = 32,
        std::chrono::milliseconds readTimeout = DefaultReadTimeout);
    static constexpr std::chrono::milliseconds DefaultReadTimeout { std::chrono::seconds(30) };
    void Close();
    bool Connected() const { return FChannel.has_value(); }

    std::unique_ptr<TDBXCommand> CreateCommand();

    // For commands. A lost link or a bad frame closes the connection before the error goes on.
    TDSFrameChannel& Channel();
    protocol::TFrame ReadFrame();
    void WriteFrame(const std::string& frame);

private:
    boost::asio::io_context FIO;
    std::optional<TDSFrameChannel> FChannel;
    std::string FPeer; // host:port, for messages
};

} // namespace remoting
