#pragma once

#include "platform/remoting/TDSFrameChannel.h"

#include <boost/asio/io_context.hpp>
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

    // Fails with TDBXError when no connection can be made. bufferKBSize is the size of each socket read.
    void Open(const std::string& host = "127.0.0.1", std::uint16_t port = 211, int bufferKBSize = 32);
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
};

} // namespace remoting
