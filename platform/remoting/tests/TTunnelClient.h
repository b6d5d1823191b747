#pragma once

#include "platform/remoting/Protocol.h"
#include "testkit/TLoopbackClient.h"

#include <boost/beast/http/field.hpp>
#include <boost/json/parse.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace remoting::test {

// A client of the HTTP tunnel on a kept-alive loopback connection, opened again whenever the server
// closed the last one; every read gives up after five seconds.
class TTunnelClient {
public:
    struct TReply {
        unsigned status { 0 };
        std::string body;
        std::string sequence; // Remoting-Sequence
        std::string allow;
        std::string cacheControl;
        std::string contentType;
        bool kept { false }; // the connection stays open
    };

    explicit TTunnelClient(std::uint16_t port, std::string prefix = "/remoting/tunnel")
        : FPort(port)
        , FPrefix(std::move(prefix))
    { }

    TReply Send(const std::string& verb, const std::string& path, const std::string& body = {},
        std::optional<std::string> sequence = {}, std::optional<std::string> origin = {})
    {
        SendOnly(verb, path, body, sequence, origin);
        return Receive();
    }

    void SendOnly(const std::string& verb, const std::string& path, const std::string& body = {},
        std::optional<std::string> sequence = {}, std::optional<std::string> origin = {})
    {
        testkit::TRequest request { boost::beast::http::string_to_verb(verb), FPrefix + path, 11 };
        request.set(boost::beast::http::field::host, "127.0.0.1:" + std::to_string(FPort));
        if (sequence)
            request.set("Remoting-Sequence", *sequence);
        if (origin)
            request.set(boost::beast::http::field::origin, *origin);
        if (!Authorization.empty())
            request.set(boost::beast::http::field::authorization, Authorization);
        if (!body.empty() || verb == "POST")
            request.body() = body;
        request.prepare_payload();
        Connection().Send(request);
    }

    TReply Receive()
    {
        const auto response = FConnection->ReadResponse();
        TReply reply { response.result_int(), response.body(), std::string(response["Remoting-Sequence"]),
            std::string(response[boost::beast::http::field::allow]),
            std::string(response[boost::beast::http::field::cache_control]),
            std::string(response[boost::beast::http::field::content_type]), response.keep_alive() };
        if (!reply.kept)
            FConnection.reset();
        return reply;
    }

    // Opens a session; its id, or empty if the open was refused.
    std::string Open()
    {
        const auto reply = Send("POST", "");
        if (reply.status != 201)
            return {};
        return std::string(boost::json::parse(reply.body).at("session").as_string());
    }

    // One step of the session: its answer.
    TReply Step(const std::string& id, std::uint64_t sequence, const std::string& frame)
    {
        return Send("POST", "/" + id, frame, std::to_string(sequence));
    }

    testkit::TLoopbackClient& Connection()
    {
        // A kept connection that stayed idle for the server's read timeout is closed by then.
        if (FConnection && FConnection->ClosedByPeer())
            FConnection.reset();
        if (!FConnection)
            FConnection = std::make_unique<testkit::TLoopbackClient>(FPort);
        return *FConnection;
    }
    void Drop() { FConnection.reset(); }

    // Sent with every request when set: "Basic ...".
    std::string Authorization;

    // The frames the tests send.
    static std::string Call(
        const std::string& method, std::initializer_list<std::pair<protocol::TValueKind, std::string>> args)
    {
        protocol::TFrameWriter writer(protocol::TFrameKind::Call);
        writer.ShortString(method).U16(static_cast<std::uint16_t>(args.size()));
        for (const auto& [kind, bytes] : args)
            writer.Value(kind, bytes);
        return writer.Finish();
    }
    static std::string Answer(const std::string& json)
    {
        return protocol::TFrameWriter(protocol::TFrameKind::Answer).Bytes(json).Finish();
    }
    // A frame's kind and its body, from a step's answer.
    static protocol::TFrameKind KindOf(const std::string& frame)
    {
        return static_cast<protocol::TFrameKind>(frame.size() > 4 ? frame[4] : 0);
    }

private:
    std::uint16_t FPort;
    std::string FPrefix;
    std::unique_ptr<testkit::TLoopbackClient> FConnection;
};

} // namespace remoting::test
