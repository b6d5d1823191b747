#include "platform/remoting/TDSWebSocketConnections.h"

#include "platform/remoting/TDSTCPConnection.h"
#include "platform/rtl/TLog.h"

#include <unistd.h>

namespace remoting {

using boost::asio::ip::tcp;

TDSWebSocketConnections::TSlot::~TSlot()
{
    if (thread.joinable())
        thread.join();
}

TDSWebSocketConnections::TDSWebSocketConnections(TDSServer& server)
    : FServer(server)
{ }

TDSWebSocketConnections::~TDSWebSocketConnections()
{
    StopAll();
}

void TDSWebSocketConnections::Serve(int descriptor, bool v6, TDSWebSocketChannel::TRequest request)
{
    tcp::socket socket(FContext);
    boost::system::error_code ec;
    socket.assign(v6 ? tcp::v6() : tcp::v4(), descriptor, ec);
    if (ec) {
        ::close(descriptor);
        return;
    }
    auto channel = std::make_unique<TDSWebSocketChannel>(std::move(socket));
    channel->SetTimeouts(IdleTimeout, ReadTimeout);
    auto* raw = channel.get();
    auto slot = std::make_unique<TSlot>();
    slot->connection = std::make_unique<TDSTCPConnection>(FServer, std::move(channel));
    auto* own = slot.get();
    std::lock_guard lock(FLock);
    if (FStopped)
        return; // the slot closes the connection as it goes
    ReapFinished();
    own->thread = std::thread([own, raw, request = std::move(request)] {
        try {
            raw->Accept(request);
            own->connection->Run();
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("ws: handshake failed: ") + e.what());
            raw->Close();
        }
        own->finished = true;
    });
    FSlots.push_back(std::move(slot));
}

std::size_t TDSWebSocketConnections::Count() const
{
    std::lock_guard lock(FLock);
    std::size_t count = 0;
    for (const auto& slot : FSlots)
        count += !slot->finished;
    return count;
}

void TDSWebSocketConnections::ReapFinished()
{
    // Under FLock. A finished thread has nothing left to do but return: the join is short.
    FSlots.remove_if([](const std::unique_ptr<TSlot>& slot) { return slot->finished.load(); });
}

void TDSWebSocketConnections::StopAll()
{
    std::list<std::unique_ptr<TSlot>> slots;
    {
        std::lock_guard lock(FLock);
        FStopped = true;
        slots.swap(FSlots);
    }
    for (auto& slot : slots)
        slot->connection->Shutdown();
    slots.clear(); // joins every thread, then frees its connection and session
}

} // namespace remoting
