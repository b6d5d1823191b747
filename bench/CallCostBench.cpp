// What a large call costs the server in resident memory, as multiples of its payload, and whether
// the memory goes back once such calls end: a 60 MB ReverseString call over TCP and over
// wordserver's REST service (both in this process), and a ReverseString POST as large as webhost
// takes (8 MiB bodies) through webhost + Orvanel (a child process). The clients' own buffers are made
// and touched before the baseline is taken, so that what grows is the server's.
//   peak_x       the high-water mark of one call, over the payload
//   held_x       4 such calls at once whose clients read nothing yet, per call, over the payload
//   after_mb     resident memory above the baseline 3 s after the calls ended
#include "bench/TProcessStatus.h"
#include "platform/remoting/Protocol.h"
#include "platform/webhost/tests/THostProcess.h"
#include "wordserver/ServerContainer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using remoting::protocol::TFrameKind;
using remoting::protocol::TFrameWriter;
using remoting::protocol::TValueKind;

constexpr std::size_t kPayload = 60'000'000;
// webhost's body limit is 8 MiB; the JSON array around the string takes four bytes.
constexpr std::size_t kWebhostPayload = 8'000'000;
constexpr int kHeld = 4;
constexpr const char* kReversePath = "/remoting/rest/TServerMethods/ReverseString";

// A bare client with its answer buffer made and touched in advance.
class TClient {
public:
    TClient(asio::io_context& io, std::uint16_t port, std::size_t payload)
        : FSocket(io)
        , FAnswer(payload + 4096, 'x')
    {
        FSocket.connect({ asio::ip::make_address("127.0.0.1"), port });
    }
    virtual ~TClient() = default;

    void Send(const std::string& request) { asio::write(FSocket, asio::buffer(request)); }
    // The whole answer; the size of what it carries.
    virtual std::size_t Receive() = 0;

protected:
    asio::ip::tcp::socket FSocket;
    std::string FAnswer;
};

class TFrameClient : public TClient {
public:
    using TClient::TClient;

    std::size_t Receive() override
    {
        char header[4];
        asio::read(FSocket, asio::buffer(header));
        std::size_t length = 0;
        for (unsigned char c : header)
            length = length << 8 | c;
        if (length > FAnswer.size())
            throw std::runtime_error("answer larger than expected");
        asio::read(FSocket, asio::buffer(FAnswer.data(), length));
        return length;
    }
};

class THttpClient : public TClient {
public:
    using TClient::TClient;

    // One response of a kept connection, framed by its Content-Length.
    std::size_t Receive() override
    {
        std::size_t have = 0, headEnd = std::string_view::npos;
        while (headEnd == std::string_view::npos) {
            have += FSocket.read_some(asio::buffer(FAnswer.data() + have, 4096 - have));
            headEnd = std::string_view(FAnswer.data(), have).find("\r\n\r\n");
            if (headEnd == std::string_view::npos && have == 4096)
                throw std::runtime_error("answer head too long");
        }
        const std::string head(FAnswer.data(), headEnd);
        if (!head.starts_with("HTTP/1.1 200"))
            throw std::runtime_error("answer: " + head);
        const auto field = head.find("Content-Length: ");
        if (field == std::string::npos)
            throw std::runtime_error("answer without a length: " + head);
        const std::size_t length = std::stoul(head.substr(field + 16));
        const std::size_t total = headEnd + 4 + length;
        if (total > FAnswer.size())
            throw std::runtime_error("answer larger than expected");
        asio::read(FSocket, asio::buffer(FAnswer.data() + have, total - have));
        return length;
    }
};

struct TCost {
    double peakX, heldX, baselineMB, afterMB, payloadMB;
};

std::string Line(const char* name, const TCost& cost)
{
    char line[200];
    std::snprintf(line, sizeof line,
        "%s: payload_mb=%.0f peak_x=%.2f held_x=%.2f baseline_mb=%.1f after_mb=%.1f\n", name, cost.payloadMB,
        cost.peakX, cost.heldX, cost.baselineMB, cost.afterMB);
    return line;
}

using TMakeClient = std::function<std::unique_ptr<TClient>(asio::io_context&)>;

// One call alone, for the peak; then kHeld at once, whose answers are read only once the server's
// memory holds still (every call is writing by then); then the memory left 3 s after.
TCost Measure(const TProcessStatus& server, std::size_t payload, const std::string& call,
    const std::string& small, const TMakeClient& makeClient)
{
    asio::io_context io;
    std::vector<std::unique_ptr<TClient>> clients;
    for (int i = 0; i < kHeld; ++i)
        clients.push_back(makeClient(io));
    clients[0]->Send(small);
    clients[0]->Receive();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto baseline = server.ResidentMB();
    server.ResetPeak();

    clients[0]->Send(call);
    if (clients[0]->Receive() < payload)
        throw std::runtime_error("short answer");
    const auto peak = server.PeakMB() - baseline;

    for (auto& client : clients)
        client->Send(call);
    double held = 0;
    for (int tick = 0; tick < 100; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const auto now = server.ResidentMB() - baseline;
        const bool still = tick > 3 && std::abs(now - held) < 1;
        held = now;
        if (still)
            break;
    }
    for (auto& client : clients)
        client->Receive();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto after = server.ResidentMB() - baseline;
    const double payloadMB = payload / 1048576.0;
    return { peak / payloadMB, held / kHeld / payloadMB, baseline, after, payloadMB };
}

std::string ReverseFrame(const std::string& text)
{
    return TFrameWriter(TFrameKind::Call)
        .ShortString("TServerMethods.ReverseString")
        .U16(1)
        .Value(TValueKind::String, text)
        .Finish();
}

std::string ReversePost(std::size_t payload)
{
    std::string request = std::string("POST ") + kReversePath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        + "Content-Type: application/json\r\nContent-Length: " + std::to_string(payload + 4) + "\r\n\r\n";
    request.reserve(request.size() + payload + 4);
    return request + "[\"" + std::string(payload, 'a') + "\"]";
}

template<class TKind> TMakeClient Clients(std::uint16_t port, std::size_t payload)
{
    return [port, payload](asio::io_context& io) { return std::make_unique<TKind>(io, port, payload); };
}

} // namespace

int main()
{
    try {
        const TProcessStatus self;
        std::string lines;
        {
            wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
            auto& rest = container.DSHTTPService1;
            rest.Stop();
            rest.BindAddress = "127.0.0.1";
            rest.Start();
            lines += Line("callcost",
                Measure(self, kPayload, ReverseFrame(std::string(kPayload, 'a')), ReverseFrame("warm up"),
                    Clients<TFrameClient>(container.DSTCPServerTransport1.BoundPort(), kPayload)));
            malloc_trim(0); // what the TCP calls left free is not there for the REST calls to reuse
            lines += Line("callcost_rest",
                Measure(self, kPayload, ReversePost(kPayload), ReversePost(7),
                    Clients<THttpClient>(rest.BoundPort(), kPayload)));
        }
        webhost::testing::THostProcess host(WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" });
        lines += Line("callcost_webhost",
            Measure(TProcessStatus(std::to_string(host.Pid())), kWebhostPayload, ReversePost(kWebhostPayload),
                ReversePost(7), Clients<THttpClient>(host.Port(), kWebhostPayload)));
        if (host.Stop(SIGTERM) != 0)
            throw std::runtime_error("webhost did not end cleanly:\n" + host.Output());
        std::fputs(lines.c_str(), stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "callcost bench: %s\n", e.what());
        return 1;
    }
}
