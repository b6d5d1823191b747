// Remote calls per second over loopback TCP, side by side with the limit: a raw TCP ping-pong of
// the same message sizes, written here with blocking sockets and one thread per connection, as
// the transport itself is. Measures ReverseString on one connection and on 16, and the call-back
// round trips of ReverseWordsInStream on one connection.
#include "platform/remoting/Protocol.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/rtl/StrUtils.h"
#include "wordserver/ServerContainer.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>
#include <list>
#include <map>
#include <thread>

namespace {

using boost::asio::ip::tcp;
using namespace remoting;

constexpr std::u16string_view kValue = u"Hello World";
constexpr int kWordsPerCall = 2000;

// The frames one ReverseString call puts on the wire, for the ping-pong to copy their sizes.
std::size_t CallSize()
{
    // Built with the protocol's own writer, so the ping-pong's request size follows any change to
    // the frame layout or to kValue.
    return protocol::TFrameWriter(protocol::TFrameKind::Call)
        .ShortString("TServerMethods.ReverseString")
        .U16(1)
        .Value(protocol::TValueKind::String, rtl::Utf16ToUtf8(kValue))
        .Finish()
        .size();
}
std::size_t ResultSize()
{
    // kValue goes in unreversed: the reversed text has just as many UTF-8 bytes, 11 for "Hello
    // World", so the size is the same.
    return protocol::TFrameWriter(protocol::TFrameKind::Result)
        .Value(protocol::TValueKind::String, rtl::Utf16ToUtf8(kValue))
        .Finish()
        .size();
}

// Answers every request of requestSize bytes with replySize bytes.
class TPingPongServer {
public:
    // The socket is bound and listening before the constructor returns, so Port() is valid and a
    // client may connect at once, even if the thread has not reached accept yet.
    TPingPongServer(std::size_t requestSize, std::size_t replySize)
        : FRequestSize(requestSize)
        , FReplySize(replySize)
    {
        FAcceptor.open(tcp::v4());
        // Port 0 lets the system pick a free port, which Port() reads back.
        FAcceptor.bind({ boost::asio::ip::make_address("127.0.0.1"), 0 });
        FAcceptor.listen();
        FAcceptThread = std::thread([this] { AcceptLoop(); });
    }
    ~TPingPongServer()
    {
        ::shutdown(FAcceptor.native_handle(), SHUT_RDWR);
        // Joined before the connections are walked: once the accept loop has ended, nothing adds
        // to FConnections, so the list needs no lock.
        FAcceptThread.join();
        for (auto& [socket, thread] : FConnections) {
            ::shutdown(socket.native_handle(), SHUT_RDWR);
            // The shutdown wakes a Serve blocked in its read, which then ends with an error;
            // without it this join could wait for as long as the client stays connected.
            thread.join();
        }
    }
    std::uint16_t Port() const { return FAcceptor.local_endpoint().port(); }

private:
    void AcceptLoop()
    {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket(FIO);
            FAcceptor.accept(socket, ec);
            // Any accept error ends the loop; the destructor causes one by shutting the listening
            // socket down.
            if (ec)
                return;
            socket.set_option(tcp::no_delay(true));
            // The socket is stored first and the thread started on the stored one. Serve keeps a
            // reference to it, which holds because a std::list never moves its elements as it
            // grows.
            auto& slot = FConnections.emplace_back(std::move(socket), std::thread());
            slot.second = std::thread([this, &socket = slot.first] { Serve(socket); });
        }
    }
    void Serve(tcp::socket& socket)
    {
        std::string request(FRequestSize, '\0'), reply(FReplySize, 'r');
        boost::system::error_code ec;
        // The comma drops the byte count and tests ec alone. The read returns only with a full
        // request or an error, so a client that closes its socket ends the loop and the thread.
        while (boost::asio::read(socket, boost::asio::buffer(request), ec), !ec)
            if (boost::asio::write(socket, boost::asio::buffer(reply), ec), ec)
                return;
    }

    std::size_t FRequestSize, FReplySize;
    // Never run: every call on its sockets is a blocking one. Declared ahead of the acceptor and
    // the connections, which need it while they live.
    boost::asio::io_context FIO;
    tcp::acceptor FAcceptor { FIO };
    std::thread FAcceptThread;
    std::list<std::pair<tcp::socket, std::thread>> FConnections;
};

// Ignores its argument and gives a fixed answer, so the call-back figure holds next to no work on
// the client's side.
class TTrue : public TDBXCallback {
public:
    boost::json::value Execute(const boost::json::value&) override { return true; }
};

// Done once per benchmark run, ahead of the timed loop; callers then only fill in parameters and
// execute. They declare the connection first, so the command is destroyed before it.
std::unique_ptr<TDBXCommand> Prepared(TDBXConnection& connection, const char* text)
{
    auto command = connection.CreateCommand();
    command->CommandType = TDBXCommand::ServerMethod;
    command->Text = text;
    command->Prepare();
    return command;
}

struct TRates : benchmark::BenchmarkReporter {
    std::map<std::string, std::vector<double>> perSecond; // in the order of the rounds
    // Returning false here would make the library skip the benchmarks.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // function_name is the registered name without suffixes for iterations or threads, so all
        // rounds of one benchmark gather under one key. The counter exists only if the benchmark
        // called SetItemsProcessed; at() throws otherwise.
        for (const auto& run : runs)
            perSecond[run.run_name.function_name].push_back(run.counters.at("items_per_second"));
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wordserver::TServerContainer3 container { wordserver::TServerPorts { 0, 0 } };
    const auto port = container.DSTCPServerTransport1.BoundPort();
    TPingPongServer pingPong(CallSize(), ResultSize());

    // Each benchmark thread runs this whole body, so 16 threads mean 16 connections. Opening and
    // preparing come before the loop over state, where the timing starts.
    auto calls = [&](benchmark::State& state) {
        TDBXConnection connection;
        connection.Open("127.0.0.1", port);
        auto command = Prepared(connection, "TServerMethods.ReverseString");
        for (auto _ : state) {
            command->Parameters()[0].Value().SetWideString(kValue);
            command->ExecuteUpdate();
            benchmark::DoNotOptimize(command->Parameters()[1].Value().GetWideString());
        }
        state.SetItemsProcessed(state.iterations());
    };
    auto pingpong = [&](benchmark::State& state) {
        boost::asio::io_context io;
        tcp::socket socket(io);
        socket.connect({ boost::asio::ip::make_address("127.0.0.1"), pingPong.Port() });
        socket.set_option(tcp::no_delay(true));
        // These sizes must equal those given to TPingPongServer: with a shorter request the server
        // would wait for the rest while this side waits for the reply.
        std::string request(CallSize(), 'q'), reply(ResultSize(), '\0');
        for (auto _ : state) {
            boost::asio::write(socket, boost::asio::buffer(request));
            boost::asio::read(socket, boost::asio::buffer(reply));
        }
        state.SetItemsProcessed(state.iterations());
    };
    auto callbacks = [&](benchmark::State& state) {
        TDBXConnection connection;
        connection.Open("127.0.0.1", port);
        auto command = Prepared(connection, "TServerMethods.ReverseWordsInStream");
        std::string text;
        // Every tenth word ends a line: 2000 words make 200 lines, 10,000 bytes in all.
        for (int i = 0; i < kWordsPerCall; ++i)
            text += i % 10 == 9 ? "word\n" : "word ";
        for (auto _ : state) {
            // The call-back is handed over as a unique_ptr, so each call needs a new one; the
            // stream is made anew as well.
            command->Parameters()[0].Value().SetCallbackValue(std::make_unique<TTrue>());
            command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
            command->ExecuteUpdate();
        }
        // Counts words, not calls, as one round trip each: 2 iterations give 4000 items a round.
        state.SetItemsProcessed(state.iterations() * kWordsPerCall);
    };
    // The machine may be busy with other work, and its load changes from second to second. So the
    // measurements run in many short rounds, each ours next to its peer, and the line gives the
    // median of the rates and of the per-round ratios.
    constexpr int kRounds = 21;
    // Results arrive in the order of registration, so entry i of each vector belongs to round i,
    // which ratio() relies on. The 16-thread runs have names of their own to keep them out of the
    // single-connection figures; each thread makes 500 calls, 8000 a run.
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("calls", calls)->UseRealTime()->Iterations(3000);
        benchmark::RegisterBenchmark("pingpong", pingpong)->UseRealTime()->Iterations(3000);
        benchmark::RegisterBenchmark("pingpong16", pingpong)->UseRealTime()->Iterations(500)->Threads(16);
        benchmark::RegisterBenchmark("calls16", calls)->UseRealTime()->Iterations(500)->Threads(16);
        benchmark::RegisterBenchmark("callbacks", callbacks)->UseRealTime()->Iterations(2);
    }

    TRates rates;
    benchmark::RunSpecifiedBenchmarks(&rates);
    // Takes a copy because nth_element reorders it, and ratio() still needs the rounds in order.
    // Of 21 values it returns the one at index 10; a benchmark left out by a command-line filter
    // gives 0.
    auto median = [](std::vector<double> values) {
        if (values.empty())
            return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    auto rate = [&](const char* name) { return median(rates.perSecond[name]); };
    // Pairs the rates of the same round before taking the median, so load that slows both cancels
    // out: 50 against 100 in a busy round gives 0.5, as 100 against 200 does in a quiet one.
    auto ratio = [&](const char* ours, const char* peer) {
        std::vector<double> ratios;
        auto rounds = std::min(rates.perSecond[ours].size(), rates.perSecond[peer].size());
        for (std::size_t i = 0; i < rounds; ++i)
            ratios.push_back(rates.perSecond[ours][i] / rates.perSecond[peer][i]);
        return median(ratios);
    };
    // The call-backs are compared with the same ping-pong as the calls, whose messages have the
    // sizes of ReverseString's frames.
    std::printf("rpc: calls_per_s=%.0f callbacks_per_s=%.0f pingpong_per_s=%.0f calls_vs_pingpong=%.2f "
                "callbacks_vs_pingpong=%.2f calls16_vs_pingpong16=%.2f\n",
        rate("calls"), rate("callbacks"), rate("pingpong"), ratio("calls", "pingpong"),
        ratio("callbacks", "pingpong"), ratio("calls16", "pingpong16"));
    return 0;
}
