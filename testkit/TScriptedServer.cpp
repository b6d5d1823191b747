#include "testkit/TScriptedServer.h"

#include <sys/socket.h>

namespace testkit {

using boost::asio::ip::tcp;

TScriptedServer::TScriptedServer(THandler handler, const std::string& address)
    : FHandler(std::move(handler))
{
    const tcp::endpoint endpoint { boost::asio::ip::make_address(address), 0 };
    FAcceptor.open(endpoint.protocol());
    FAcceptor.bind(endpoint);
    FAcceptor.listen();
    FPort = FAcceptor.local_endpoint().port();
    FThread = std::thread([this] { Run(); });
}

TScriptedServer::~TScriptedServer()
{
    {
        const std::lock_guard lock(FServedLock);
        FStopping = true;
        if (FServed >= 0)
            ::shutdown(FServed, SHUT_RDWR);
    }
    // Wakes the accept with a client that goes at once.
    boost::system::error_code ec;
    tcp::socket waker(FIO);
    waker.connect(FAcceptor.local_endpoint(), ec);
    FThread.join();
}

void TScriptedServer::Run()
{
    while (!FStopping) {
        tcp::socket connection(FIO);
        boost::system::error_code ec;
        FAcceptor.accept(connection, ec);
        if (ec || FStopping)
            return;
        ++FConnections;
        {
            // Either the destructor sees the connection and ends it, or this sees the stop.
            const std::lock_guard lock(FServedLock);
            if (FStopping)
                return;
            FServed = connection.native_handle();
        }
        try {
            FHandler(connection);
        } catch (...) {
            // The connection ends; the test reads what the handler recorded.
        }
        {
            const std::lock_guard lock(FServedLock);
            FServed = -1;
        }
        connection.close(ec);
        ++FEnded;
    }
}

} // namespace testkit
