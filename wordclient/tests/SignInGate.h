#pragma once

#include "platform/remoting/Protocol.h"
#include "testkit/TScriptedServer.h"

#include <array>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace wordclient::test {

// Stands before a server that asks for no sign-in and does the sign-in for it, as a server with a
// users file of one user would over TCP: a connection that begins with the right SignIn frame is
// answered as signed in and then passed on to the server both ways; a wrong one is refused with
// the server's words and closed. Records every name and password it was sent.
class TSignInGate {
public:
    using tcp = boost::asio::ip::tcp;

    TSignInGate(std::uint16_t serverPort, std::string user, std::string password)
        : FServerPort(serverPort)
        , FUser(std::move(user))
        , FPassword(std::move(password))
        , FGate([this](tcp::socket& client) { Serve(client); })
    { }

    std::uint16_t Port() const { return FGate.Port(); }
    int Connections() const { return FGate.Connections(); }
    std::vector<std::pair<std::string, std::string>> SignIns() const
    {
        const std::lock_guard lock(FLock);
        return FSignIns;
    }

private:
    void Serve(tcp::socket& client)
    {
        namespace protocol = remoting::protocol;
        const auto first = ReadFrame(client);
        if (first.size() <= protocol::LengthSize)
            return;
        if (static_cast<protocol::TFrameKind>(first[protocol::LengthSize]) != protocol::TFrameKind::SignIn) {
            Write(client,
                protocol::ErrorFrame(
                    "ESignInRequired", "This server asks for a user name and password: sign in first"));
            return;
        }
        const auto signIn = protocol::ParseSignIn(std::string_view(first).substr(protocol::LengthSize + 1));
        {
            const std::lock_guard lock(FLock);
            FSignIns.emplace_back(signIn.name, signIn.password);
        }
        if (signIn.name != FUser || signIn.password != FPassword) {
            Write(client, protocol::ErrorFrame("ESignInFailed", "Wrong user name or password"));
            return;
        }
        Write(client,
            protocol::TFrameWriter(protocol::TFrameKind::Result)
                .Value(protocol::TValueKind::Null, {})
                .Finish());
        tcp::socket server(client.get_executor());
        server.connect({ boost::asio::ip::make_address("127.0.0.1"), FServerPort });
        std::thread downstream([&] { Pump(server, client); });
        Pump(client, server);
        downstream.join();
    }

    static std::string ReadFrame(tcp::socket& socket)
    {
        std::string frame(remoting::protocol::LengthSize, '\0');
        boost::system::error_code ec;
        boost::asio::read(socket, boost::asio::buffer(frame), ec);
        if (ec)
            return {};
        std::size_t length = 0;
        for (unsigned char c : frame)
            length = length << 8 | c;
        frame.resize(remoting::protocol::LengthSize + length);
        boost::asio::read(
            socket, boost::asio::buffer(frame.data() + remoting::protocol::LengthSize, length), ec);
        return ec ? std::string() : frame;
    }

    static void Write(tcp::socket& socket, const std::string& bytes)
    {
        boost::asio::write(socket, boost::asio::buffer(bytes));
    }

    static void Pump(tcp::socket& from, tcp::socket& to)
    {
        std::array<char, 4096> buffer;
        boost::system::error_code ec;
        while (auto n = from.read_some(boost::asio::buffer(buffer), ec)) {
            boost::asio::write(to, boost::asio::buffer(buffer.data(), n), ec);
            if (ec)
                break;
        }
        to.shutdown(tcp::socket::shutdown_send, ec);
    }

    std::uint16_t FServerPort;
    std::string FUser;
    std::string FPassword;
    mutable std::mutex FLock;
    std::vector<std::pair<std::string, std::string>> FSignIns;
    testkit::TScriptedServer FGate; // last: it serves as soon as it is made
};

} // namespace wordclient::test
