#include "platform/remoting/TDSTCPServerTransport.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSTCPConnection.h"

#include <boost/asio/ip/address.hpp>

namespace remoting {

using boost::asio::ip::tcp;

TDSTCPServerTransport::TConnectionSlot::~TConnectionSlot()
{
    if (thread.joinable())
        thread.join();
}

TDSTCPServerTransport::TDSTCPServerTransport(TDSServer& server)
    : FServer(server)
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
    auto fail = [&](const char* what) {
        return ESocketError(std::string("Could not ") + what + " socket on port " + std::to_string(Port)
            + ": " + ec.message());
    };
    if (acceptor.open(endpoint.protocol(), ec))
        throw fail("open");
    acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (acceptor.bind(endpoint, ec))
        throw fail("bind");
    if (acceptor.listen(boost::asio::socket_base::max_listen_connections, ec))
        throw fail("listen on");
    FBoundPort = acceptor.local_endpoint().port();
    FAcceptor.emplace(std::move(acceptor));
    FRetryTimer.emplace(FIO);
    FRunning = true;
    FIO.restart();
    DoAccept();
    FAcceptThread = std::thread([this] { FIO.run(); });
}

void TDSTCPServerTransport::Stop()
{
    std::list<std::unique_ptr<TConnectionSlot>> connections;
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
    {
        std::lock_guard lock(FLock);
        connections.swap(FConnections);
    }
    for (auto& slot : connections)
        slot->connection->Shutdown();
    connections.clear(); // joins every thread, then frees the connection
}

std::uint16_t TDSTCPServerTransport::BoundPort() const
{
    std::lock_guard lock(FLock);
    return FBoundPort;
}

std::size_t TDSTCPServerTransport::ConnectionCount() const
{
    std::lock_guard lock(FLock);
    std::size_t count = 0;
    for (const auto& slot : FConnections)
        count += !slot->finished;
    return count;
}

void TDSTCPServerTransport::DoAccept()
{
    FAcceptor->async_accept(FConnectionContext,
        [this](const boost::system::error_code& ec, tcp::socket socket) { OnAccept(ec, std::move(socket)); });
}

void TDSTCPServerTransport::OnAccept(const boost::system::error_code& ec, tcp::socket socket)
{
    if (ec == boost::asio::error::operation_aborted)
        return;
    if (ec) {
        // Out of descriptors, most likely: wait a little rather than spin.
        FRetryTimer->expires_after(std::chrono::milliseconds(50));
        FRetryTimer->async_wait([this](const boost::system::error_code& e) {
            if (!e)
                DoAccept();
        });
        return;
    }
    ReapFinished();
    auto slot = std::make_unique<TConnectionSlot>();
    slot->connection = std::make_unique<TDSTCPConnection>(
        FServer, std::move(socket), static_cast<std::size_t>(std::max(1, BufferKBSize)) * 1024);
    auto* raw = slot.get();
    {
        std::lock_guard lock(FLock);
        FConnections.push_back(std::move(slot));
    }
    raw->thread = std::thread([raw] {
        raw->connection->Run();
        raw->finished = true;
    });
    DoAccept();
}

void TDSTCPServerTransport::ReapFinished()
{
    std::list<std::unique_ptr<TConnectionSlot>> finished;
    {
        std::lock_guard lock(FLock);
        for (auto it = FConnections.begin(); it != FConnections.end();) {
            auto next = std::next(it);
            if ((*it)->finished)
                finished.splice(finished.end(), FConnections, it);
            it = next;
        }
    }
}

} // namespace remoting
