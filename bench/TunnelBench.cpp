// Calls and call-back round trips per second over the HTTP tunnel, side by side with the TCP
// transport of the same server in the same run: ReverseString, and ReverseWordsInStream answering
// every call-back true, each on one connection (kept alive over HTTP), the TCP one through the
// client commands, the tunnel one through a plain HTTP/1.1 client of its own. The call-backs go
// through the tunnel of webhost with Orvanel.so too, in a process of its own.
#include "bench/TRoundRates.h"
#include "bench/TTcpWordStream.h"
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/webhost/tests/THostProcess.h"
#include "wordserver/ServerContainer.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>
#include <cstdio>
#include <stdexcept>

namespace {

using boost::asio::ip::tcp;
using namespace remoting;
namespace http = boost::beast::http;
using bench::TTcpWordStream;
using protocol::TFrameKind;
using protocol::TValueKind;

// One tunnel session on one kept-alive connection.
class TTunnelClient {
public:
    explicit TTunnelClient(std::uint16_t port)
        : FHost("127.0.0.1:" + std::to_string(port))
    {
        FSocket.connect({ boost::asio::ip::make_address("127.0.0.1"), port });
        FSocket.set_option(tcp::no_delay(true));
        const auto open = Exchange("/remoting/tunnel", {}, {});
        FTarget = "/remoting/tunnel/" + std::string(boost::json::parse(open).at("session").as_string());
    }

    void ReverseString()
    {
        Expect(Step(protocol::TFrameWriter(TFrameKind::Call)
                        .ShortString("TServerMethods.ReverseString")
                        .U16(1)
                        .Value(TValueKind::String, "abc")
                        .Finish()),
            TFrameKind::Result);
    }

    void ReverseWords(const std::string& text)
    {
        auto frame = Step(protocol::TFrameWriter(TFrameKind::Call)
                              .ShortString("TServerMethods.ReverseWordsInStream")
                              .U16(2)
                              .Value(TValueKind::Callback, {})
                              .Value(TValueKind::Stream, text)
                              .Finish());
        while (KindOf(frame) == TFrameKind::Callback)
            frame = Step(FAnswer);
        Expect(frame, TFrameKind::Result);
    }

private:
    static TFrameKind KindOf(const std::string& frame)
    {
        return static_cast<TFrameKind>(frame.size() > 4 ? frame[4] : 0);
    }
    static void Expect(const std::string& frame, TFrameKind kind)
    {
        if (KindOf(frame) != kind)
            throw std::runtime_error("the call failed");
    }

    // The step's frame; asked again after a long poll that ran out.
    std::string Step(const std::string& frame)
    {
        const auto sequence = std::to_string(++FSequence);
        auto answer = Exchange(FTarget, sequence, frame);
        while (answer.empty())
            answer = Exchange(FTarget, sequence, {});
        return answer;
    }

    std::string Exchange(const std::string& target, const std::string& sequence, const std::string& body)
    {
        http::request<http::string_body> request { http::verb::post, target, 11 };
        request.set(http::field::host, FHost);
        if (!sequence.empty())
            request.set("Remoting-Sequence", sequence);
        request.body() = body;
        request.prepare_payload();
        http::write(FSocket, request);
        http::response<http::string_body> response;
        http::read(FSocket, FBuffer, response);
        if (response.result_int() != 200 && response.result_int() != 201 && response.result_int() != 204)
            throw std::runtime_error("the tunnel refused a step: " + response.body());
        return std::move(response.body());
    }

    boost::asio::io_context FIO;
    tcp::socket FSocket { FIO };
    boost::beast::flat_buffer FBuffer;
    std::string FHost, FTarget;
    std::uint64_t FSequence { 0 };
    const std::string FAnswer = protocol::TFrameWriter(TFrameKind::Answer).Bytes("true").Finish();
};

std::unique_ptr<TDBXCommand> Prepared(TDBXConnection& connection, const std::string& text)
{
    auto command = connection.CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = text;
    command->Prepare();
    return command;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
    const auto tcpPort = container.DSTCPServerTransport1.BoundPort();
    const auto httpPort = container.DSHTTPService1.BoundPort();
    webhost::testing::THostProcess webhost(WEBHOST_PROGRAM, { ORVANEL_LIBRARY, "--port", "0" });
    const auto text = TTcpWordStream::Text();
    constexpr int CallsPerRound = 2000;

    auto tcpCalls = [&](benchmark::State& state) {
        TDBXConnection connection;
        connection.Open("127.0.0.1", tcpPort);
        auto command = Prepared(connection, "TServerMethods.ReverseString");
        for (auto _ : state)
            for (int i = 0; i < CallsPerRound; ++i) {
                command->Parameters()[0].Value().SetWideString(u"abc");
                command->ExecuteUpdate();
            }
        state.SetItemsProcessed(state.iterations() * CallsPerRound);
    };
    auto tunnelCalls = [&](benchmark::State& state) {
        TTunnelClient client(httpPort);
        for (auto _ : state)
            for (int i = 0; i < CallsPerRound; ++i)
                client.ReverseString();
        state.SetItemsProcessed(state.iterations() * CallsPerRound);
    };
    constexpr int Rounds = 15;
    for (int round = 0; round < Rounds; ++round) {
        benchmark::RegisterBenchmark("tunnel_calls", tunnelCalls)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark("tcp_calls", tcpCalls)->UseRealTime()->Iterations(1);
        benchmark::RegisterBenchmark("tunnel_callbacks", bench::WordStreamsOn<TTunnelClient>(httpPort, text))
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark("tcp_callbacks", bench::WordStreamsOn<TTcpWordStream>(tcpPort, text))
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(
            "webhost_tunnel_callbacks", bench::WordStreamsOn<TTunnelClient>(webhost.Port(), text))
            ->UseRealTime()
            ->Iterations(3);
    }
    bench::TRoundRates rates;
    benchmark::RunSpecifiedBenchmarks(&rates);
    std::printf("tunnel: calls_vs_tcp=%.2f callbacks_vs_tcp=%.2f webhost_callbacks_vs_tcp=%.2f "
                "calls_per_s=%.0f tcp_calls_per_s=%.0f callbacks_per_s=%.0f tcp_callbacks_per_s=%.0f "
                "webhost_callbacks_per_s=%.0f\n",
        rates.MedianRatio("tunnel_calls", "tcp_calls"),
        rates.MedianRatio("tunnel_callbacks", "tcp_callbacks"),
        rates.MedianRatio("webhost_tunnel_callbacks", "tcp_callbacks"), rates.MedianRate("tunnel_calls"),
        rates.MedianRate("tcp_calls"), rates.MedianRate("tunnel_callbacks"),
        rates.MedianRate("tcp_callbacks"), rates.MedianRate("webhost_tunnel_callbacks"));
    return 0;
}
