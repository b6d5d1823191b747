#pragma once

#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDSFrameDecoder.h"

#include <array>
#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <thread>

namespace wordclient::test {

// Stands between one client and the server on a loopback port of its own, passes every byte on
// both ways, and counts the frames the client sends by kind: what the client does on the wire.
class TFrameCountingRelay {
public:
    using tcp = boost::asio::ip::tcp;

    explicit TFrameCountingRelay(std::uint16_t serverPort)
        : FServerPort(serverPort)
        , FAcceptor(FIO, { boost::asio::ip::make_address("127.0.0.1"), 0 })
        , FUpstreamThread([this] { Run(); })
    { }

    ~TFrameCountingRelay()
    {
        if (!FAccepted) { // wake the accept with a client that goes at once
            tcp::socket waker(FIO);
            boost::system::error_code ec;
            waker.connect(FAcceptor.local_endpoint(), ec);
        }
        boost::system::error_code ec;
        FClient.shutdown(tcp::socket::shutdown_both, ec);
        FServer.shutdown(tcp::socket::shutdown_both, ec);
        FUpstreamThread.join();
        if (FDownstreamThread.joinable())
            FDownstreamThread.join();
    }

    std::uint16_t Port() const { return FAcceptor.local_endpoint().port(); }
    int Count(remoting::protocol::TFrameKind kind) const { return FCounts[static_cast<std::size_t>(kind)]; }

private:
    void Run()
    {
        boost::system::error_code ec;
        FAcceptor.accept(FClient, ec);
        FAccepted = true;
        if (ec)
            return;
        FServer.connect({ boost::asio::ip::make_address("127.0.0.1"), FServerPort }, ec);
        if (ec)
            return;
        FDownstreamThread = std::thread([this] { Pump(FServer, FClient, false); });
        Pump(FClient, FServer, true);
    }

    void Pump(tcp::socket& from, tcp::socket& to, bool count)
    {
        std::array<char, 4096> buffer;
        boost::system::error_code ec;
        while (auto n = from.read_some(boost::asio::buffer(buffer), ec)) {
            if (count) {
                FDecoder.Feed({ buffer.data(), n });
                while (auto frame = FDecoder.Next())
                    ++FCounts[static_cast<std::size_t>(frame->kind)];
            }
            boost::asio::write(to, boost::asio::buffer(buffer.data(), n), ec);
            if (ec)
                break;
        }
        to.shutdown(tcp::socket::shutdown_send, ec);
    }

    std::uint16_t FServerPort;
    boost::asio::io_context FIO;
    tcp::acceptor FAcceptor;
    tcp::socket FClient { FIO };
    tcp::socket FServer { FIO };
    remoting::TDSFrameDecoder FDecoder;
    std::array<std::atomic<int>, static_cast<std::size_t>(remoting::protocol::TFrameKind::SignIn) + 1>
        FCounts {};
    std::atomic<bool> FAccepted { false };
    std::thread FDownstreamThread;
    std::thread FUpstreamThread; // last: it starts once everything above is ready
};

} // namespace wordclient::test
