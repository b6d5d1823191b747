// Call-back round trips per second over the WebSocket transport, side by side with the TCP
// transport of the same server in the same run: ReverseWordsInStream on one connection each,
// the TCP one through the client commands, the WebSocket one through a native Beast client.
#include "bench/TRoundRates.h"
#include "bench/TTcpWordStream.h"
#include "platform/remoting/Protocol.h"
#include "wordserver/ServerContainer.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <stdexcept>

namespace {

using bench::TTcpWordStream;
using boost::asio::ip::tcp;
using remoting::protocol::TFrameKind;
using remoting::protocol::TValueKind;
namespace websocket = boost::beast::websocket;

// ReverseWordsInStream over WebSocket, answering every call-back true.
class TWebSocketClient {
public:
    explicit TWebSocketClient(std::uint16_t port)
    {
        FSocket.next_layer().connect({ boost::asio::ip::make_address("127.0.0.1"), port });
        FSocket.next_layer().set_option(tcp::no_delay(true));
        FSocket.handshake("127.0.0.1:" + std::to_string(port), "/remoting/ws");
        FSocket.binary(true);
    }

    void ReverseWords(const std::string& text)
    {
        FSocket.write(boost::asio::buffer(remoting::protocol::TFrameWriter(TFrameKind::Call)
                                              .ShortString("TServerMethods.ReverseWordsInStream")
                                              .U16(2)
                                              .Value(TValueKind::Callback, {})
                                              .Value(TValueKind::Stream, text)
                                              .Finish()));
        for (;;) {
            FBuffer.clear();
            FSocket.read(FBuffer);
            const auto kind = static_cast<TFrameKind>(static_cast<const char*>(FBuffer.data().data())[4]);
            if (kind == TFrameKind::Result)
                return;
            if (kind != TFrameKind::Callback)
                throw std::runtime_error("the call failed");
            FSocket.write(boost::asio::buffer(FAnswer));
        }
    }

private:
    boost::asio::io_context FIO;
    websocket::stream<tcp::socket> FSocket { FIO };
    boost::beast::flat_buffer FBuffer;
    const std::string FAnswer = remoting::protocol::TFrameWriter(TFrameKind::Answer).Bytes("true").Finish();
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
    const auto tcpPort = container.DSTCPServerTransport1.BoundPort();
    const auto httpPort = container.DSHTTPService1.BoundPort();
    const auto text = TTcpWordStream::Text();

    const auto tcp = bench::WordStreamsOn<TTcpWordStream>(tcpPort, text);
    const auto ws = bench::WordStreamsOn<TWebSocketClient>(httpPort, text);
    // Many short rounds, each WebSocket next to TCP, so that the machine's changing load touches
    // both alike; the line gives the medians of the rates and of the per-round ratios.
    constexpr int kRounds = 21;
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("ws", ws)->UseRealTime()->Iterations(3);
        benchmark::RegisterBenchmark("tcp", tcp)->UseRealTime()->Iterations(3);
    }
    bench::TRoundRates rates;
    benchmark::RunSpecifiedBenchmarks(&rates);
    std::printf("ws: callbacks_per_s=%.0f tcp_callbacks_per_s=%.0f vs_tcp=%.2f\n", rates.MedianRate("ws"),
        rates.MedianRate("tcp"), rates.MedianRatio("ws", "tcp"));
    return 0;
}
