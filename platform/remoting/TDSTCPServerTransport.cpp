#include "platform/remoting/TDSTCPServerTransport.h"

#include "platform/net/TEventLoops.h"
#include "platform/net/THTTPPolicy.h"
#include "platform/net/TListenerSetup.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSFrameChannel.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSTLSChannel.h"
#include "platform/rtl/TLog.h"

#include <boost/asio/ip/address.hpp>
#include <memory>

namespace remoting {

using boost::asio::ip::tcp;

namespace {

// A connection turned away. It gets the error frame, then is read to its end (for two seconds at
// most, net::THTTPPolicy::LingerTimeout) before it is closed: closing with a request of the client's unread
// would reset the connection, and the reset could destroy the error frame on its way.
class TRefusal : public std::enable_shared_from_this<TRefusal> {
public:
    explicit TRefusal(tcp::socket socket)
        : FSocket(std::move(socket))
        , FDeadline(FSocket.get_executor())
    { }

    void Run(const std::string& frame)
    {
        boost::system::error_code ec;
        FSocket.non_blocking(true, ec);
        FSocket.write_some(boost::asio::buffer(frame), ec); // a new socket has room for a small frame
        FSocket.shutdown(tcp::socket::shutdown_send, ec);
        FDeadline.expires_after(net::THTTPPolicy::LingerTimeout);
        FDeadline.async_wait([self = shared_from_this()](const boost::system::error_code&) {
            boost::system::error_code ignored;
            self->FSocket.close(ignored);
        });
        DoRead();
    }

private:
    void DoRead()
    {
        FSocket.async_read_some(boost::asio::buffer(FSink),
            [self = shared_from_this()](
                const boost::system::error_code& ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(const boost::system::error_code& ec)
    {
        if (ec)
            return (void)FDeadline.cancel();
        DoRead();
    }

    tcp::socket FSocket;
    boost::asio::steady_timer FDeadline;
    char FSink[512];
};

} // namespace

TDSTCPServerTransport::TDSTCPServerTransport(TDSServer& server)
    : FServer(server)
    , FSessions(server, "tcp")
{
    FServer.RegisterTransport(*this);
}

TDSTCPServerTransport::~TDSTCPServerTransport()
{
    Stop();
    FServer.UnregisterTransport(*this);
}

void TDSTCPServerTransport::Start()
{
    std::lock_guard lock(FLock);
    if (FRunning)
        return;
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(BindAddress, ec);
    if (ec)
        throw ESocketError("Invalid bind address \"" + BindAddress + "\": " + ec.message());
    tcp::endpoint endpoint(address, Port);
    tcp::acceptor acceptor(FIO);
    if (auto failure = net::TListenerSetup::Listen(acceptor, endpoint))
        throw ESocketError(net::TListenerSetup::Message(failure, Port));
    FBoundPort = acceptor.local_endpoint().port();
    FAcceptor.emplace(std::move(acceptor));
    FRetryTimer.emplace(FIO);
    FSessions.Start();
    FRunning = true;
    FIO.restart();
    DoAccept();
    FAcceptThread = std::thread([this] { RunListener(); });
}

void TDSTCPServerTransport::Stop()
{
    {
        std::lock_guard lock(FLock);
        if (!FRunning)
            return;
        FRunning = false;
        FIO.stop();
    }
    FAcceptThread.join();
    FRetryTimer.reset();
    FAcceptor.reset();
    FSessions.StopAll();
}

std::uint16_t TDSTCPServerTransport::BoundPort() const
{
    std::lock_guard lock(FLock);
    return FBoundPort;
}

void TDSTCPServerTransport::RunListener() noexcept
{
    net::TEventLoops::RunGuarded(FIO, "tcp: listener");
}

void TDSTCPServerTransport::DoAccept()
{
    FAcceptor->async_accept(FSessions.Context(),
        [this](const boost::system::error_code& ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void TDSTCPServerTransport::OnAccept(const boost::system::error_code& ec, tcp::socket socket)
{
    if (ec == boost::asio::error::operation_aborted)
        return;
    if (ec) {
        // Out of descriptors, most likely: wait a little rather than spin.
        rtl::TLog::Write("tcp: accept: " + ec.message());
        FRetryTimer->expires_after(net::THTTPPolicy::AcceptRetryDelay);
        FRetryTimer->async_wait([this](const boost::system::error_code& e) {
            if (!e)
                DoAccept();
        });
        return;
    }
    try {
        const auto chunk = static_cast<std::size_t>(std::max(1, BufferKBSize)) * 1024;
        boost::system::error_code peerError;
        // Signed in by its SignIn frame, if the server asks; the address counts its failures.
        TDSChannel::TPeer peer;
        peer.address = socket.remote_endpoint(peerError).address().to_string();
        if (FSessions.Full()) {
            EServerBusy busy(FSessions.BusyMessage());
            rtl::TLog::Write("tcp: connection refused: " + busy.Message());
            // A TLS client could not read a plain error frame: it sees the connection end.
            if (TLS)
                RefuseQuietly(socket, {});
            else
                Refuse(socket, protocol::ErrorFrame(busy.ClassName(), busy.Message()));
        } else if (TLS) {
            auto channel = std::make_unique<TDSTLSChannel>(
                std::move(socket), TLS->Context(net::TTLSPolicy::TPort::Frames), chunk);
            channel->SetTimeouts(IdleTimeout, ReadTimeout);
            channel->SetPeer(std::move(peer));
            channel->LogFailuresTo(TLS->Failures());
            FSessions.Serve(std::move(channel));
        } else {
            auto channel = std::make_unique<TDSFrameChannel>(std::move(socket), chunk);
            channel->SetTimeouts(IdleTimeout, ReadTimeout);
            channel->SetPeer(std::move(peer));
            FSessions.Serve(std::move(channel));
        }
    } catch (const std::exception& e) {
        // No memory for the connection: the client is told, and the listener goes on.
        rtl::TLog::Write(std::string("tcp: connection refused: ") + e.what());
        EServerBusy busy(std::string("The server cannot serve another connection now (") + e.what()
            + "); try again later");
        if (socket.is_open())
            RefuseQuietly(socket, protocol::ErrorFrame(busy.ClassName(), busy.Message()));
    }
    DoAccept();
}

void TDSTCPServerTransport::Refuse(tcp::socket& socket, const std::string& frame)
{
    // The accepted socket belongs to the connections' context, which never runs: the refusal waits
    // on the listener's loop.
    boost::system::error_code ec;
    const auto family = socket.local_endpoint(ec).protocol();
    tcp::socket own(FIO);
    own.assign(family, socket.release(ec), ec);
    std::make_shared<TRefusal>(std::move(own))->Run(frame);
}

void TDSTCPServerTransport::RefuseQuietly(tcp::socket& socket, const std::string& frame) noexcept
{
    // Short of memory or threads: no waiting for the client's end, just the frame and the close.
    boost::system::error_code ec;
    socket.non_blocking(true, ec);
    if (!frame.empty())
        socket.write_some(boost::asio::buffer(frame), ec);
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

} // namespace remoting
