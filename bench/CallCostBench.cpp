// What a large call costs the server in resident memory, as multiples of its payload, and whether
// the memory goes back once such calls end. In one process: the clients' own buffers are made and
// touched before the baseline is taken, so that what grows is the server's.
//   peak_x       the high-water mark of one 60 MB ReverseString call, over the payload
//   held_x       4 such calls at once whose clients read nothing yet, per call, over the payload
//   after_mb     resident memory above the baseline 3 s after the calls ended
#include "platform/remoting/Protocol.h"
#include "wordserver/ServerContainer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
using remoting::protocol::TFrameKind;
using remoting::protocol::TFrameWriter;
using remoting::protocol::TValueKind;

constexpr std::size_t kPayload = 60'000'000;
constexpr int kHeld = 4;

double StatusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key))
            return std::stod(line.substr(std::string_view(key).size())) / 1024;
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A bare client with its answer buffer made and touched in advance.
class TClient {
public:
    TClient(asio::io_context& io, std::uint16_t port)
        : FSocket(io)
        , FAnswer(kPayload + 64, 'x')
    {
        FSocket.connect({ asio::ip::make_address("127.0.0.1"), port });
    }

    void Send(const std::string& frame) { asio::write(FSocket, asio::buffer(frame)); }

    // The whole answer frame; its size.
    std::size_t Receive()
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

private:
    asio::ip::tcp::socket FSocket;
    std::string FAnswer;
};

} // namespace

int main()
{
    mallopt(M_ARENA_MAX, 8); // as wordserver does
    try {
        wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
        const auto port = container.DSTCPServerTransport1.BoundPort();
        asio::io_context io;
        const auto call = TFrameWriter(TFrameKind::Call)
                              .ShortString("TServerMethods.ReverseString")
                              .U16(1)
                              .Value(TValueKind::String, std::string(kPayload, 'a'))
                              .Finish();
        const auto small = TFrameWriter(TFrameKind::Call)
                               .ShortString("TServerMethods.ReverseString")
                               .U16(1)
                               .Value(TValueKind::String, "warm up")
                               .Finish();
        std::vector<std::unique_ptr<TClient>> clients;
        for (int i = 0; i < kHeld; ++i)
            clients.push_back(std::make_unique<TClient>(io, port));
        clients[0]->Send(small);
        clients[0]->Receive();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto baseline = StatusMB("VmRSS:");
        ResetPeak();

        clients[0]->Send(call);
        if (clients[0]->Receive() < kPayload)
            throw std::runtime_error("short answer");
        const auto peak = StatusMB("VmHWM:") - baseline;

        for (auto& client : clients)
            client->Send(call);
        double held = 0;
        for (int tick = 0; tick < 100; ++tick) { // until the server holds still: every call is writing
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            const auto now = StatusMB("VmRSS:") - baseline;
            const bool still = tick > 3 && std::abs(now - held) < 1;
            held = now;
            if (still)
                break;
        }
        for (auto& client : clients)
            client->Receive();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const auto after = StatusMB("VmRSS:") - baseline;
        const double payloadMB = kPayload / 1048576.0;
        std::printf("callcost: payload_mb=%.0f peak_x=%.2f held_x=%.2f baseline_mb=%.1f after_mb=%.1f\n",
            payloadMB, peak / payloadMB, held / kHeld / payloadMB, baseline, after);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "callcost bench: %s\n", e.what());
        return 1;
    }
}
