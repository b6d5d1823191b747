#include "platform/remoting/TDBXConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"

#include <algorithm>
#include <boost/asio/connect.hpp>

namespace remoting {

using boost::asio::ip::tcp;

TDBXConnection::~TDBXConnection()
{
    Close();
}

namespace {

// A Remoting frame begins with its length; an HTTP server's answer to one begins "HTTP/", whose
// first four bytes, read as a length, are already too many: the frame fails with just those.
bool LooksLikeHTTP(std::string_view bytes)
{
    return bytes.starts_with("HTTP");
}

} // namespace

void TDBXConnection::Open(
    const std::string& host, std::uint16_t port, int bufferKBSize, std::chrono::milliseconds readTimeout)
{
    Close();
    boost::system::error_code ec;
    tcp::resolver resolver(FIO);
    auto endpoints = resolver.resolve(host, std::to_string(port), ec);
    tcp::socket socket(FIO);
    if (!ec)
        boost::asio::connect(socket, endpoints, ec);
    if (ec)
        throw TDBXError("Could not connect to " + host + ":" + std::to_string(port) + ": " + ec.message());
    FChannel.emplace(std::move(socket), static_cast<std::size_t>(std::max(1, bufferKBSize)) * 1024);
    FChannel->SetTimeouts(readTimeout, readTimeout);
    FPeer = host + ":" + std::to_string(port);
}

void TDBXConnection::Close()
{
    FChannel.reset();
}

std::unique_ptr<TDBXCommand> TDBXConnection::CreateCommand()
{
    return std::make_unique<TDBXCommand>(*this);
}

TDSFrameChannel& TDBXConnection::Channel()
{
    if (!FChannel)
        throw TDBXError("Not connected");
    return *FChannel;
}

protocol::TFrame TDBXConnection::ReadFrame()
{
    try {
        return Channel().ReadFrame();
    } catch (const EConnectionLost&) {
        Close();
        throw;
    } catch (const EProtocolError&) {
        const bool http = LooksLikeHTTP(Channel().Pending());
        Close();
        if (http)
            throw EProtocolError("The server at " + FPeer
                + " answered as an HTTP server: this is its HTTP port; connect to its Remoting TCP port "
                  "instead (211 unless the server was told otherwise)");
        throw;
    }
}

void TDBXConnection::WriteFrame(const std::string& frame)
{
    try {
        Channel().WriteFrame(frame);
    } catch (const EConnectionLost&) {
        Close();
        throw;
    }
}

} // namespace remoting
