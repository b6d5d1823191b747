// What TLS costs the servers, measured against the same work without it in the same run: TCP
// call-backs (ReverseWordsInStream, one kept connection) and REST requests (four kept-alive
// connections, each on a thread of its own) over TLS and plain, in short alternating rounds; and
// full TLS handshakes per second on the TCP port (connect, handshake, end).
#include "bench/TRoundRates.h"
#include "platform/net/TTLSPolicy.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "testkit/TTestCertificates.h"
#include "wordserver/ServerContainer.h"

#include <benchmark/benchmark.h>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <exception>

namespace {

using namespace remoting;
using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

// Sets both the length of the text and the items counted per call, so the call-back rates are in
// words per second.
constexpr int kWordsPerCall = 2000;
constexpr const char* kPath = "/remoting/rest/TServerMethods/ReverseString/abc";

class TTrue : public TDBXCallback {
public:
    boost::json::value Execute(const boost::json::value&) override { return true; }
};

// Port 0 twice lets two servers run side by side without a clash; the real ports are read back
// through BoundPort. A null policy makes the plain server.
wordserver::TServerSettings Settings(std::shared_ptr<net::TTLSPolicy> tls)
{
    wordserver::TServerSettings settings;
    settings.ports = { 0, 0 };
    settings.bindAddress = "127.0.0.1";
    settings.tls = std::move(tls);
    return settings;
}

// Kept-alive GETs on one connection, plain or TLS.
template<class Stream> void Requests(benchmark::State& state, Stream& stream, std::uint16_t port)
{
    // 11 stands for HTTP/1.1, where a connection stays open between requests unless one side says
    // otherwise.
    http::request<http::empty_body> request(http::verb::get, kPath, 11);
    request.set(http::field::host, "localhost:" + std::to_string(port));
    // Lives outside the loop because a read may take in more bytes than one response needs, and
    // the rest belongs to the next read.
    boost::beast::flat_buffer buffer;
    for (auto _ : state) {
        http::write(stream, request);
        http::response<http::string_body> response;
        http::read(stream, buffer, response);
        benchmark::DoNotOptimize(response.body());
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    try {
        benchmark::Initialize(&argc, argv);
        testkit::TTestCertificates certificates;
        wordserver::TServerContainer3 plain { Settings(nullptr) };
        wordserver::TServerContainer3 secure { Settings(
            std::make_shared<net::TTLSPolicy>(certificates.Server(), certificates.Key())) };
        const TDBXTLSSettings tls { true, certificates.CA() };
        // One context serves the REST clients of all threads. It is set up fully here, before any
        // benchmark runs, and verify_peer makes a handshake fail unless the server's certificate
        // leads back to the test CA.
        asio::ssl::context client(asio::ssl::context::tls_client);
        client.load_verify_file(certificates.CA());
        client.set_verify_mode(asio::ssl::verify_peer);

        std::string text;
        for (int i = 0; i < kWordsPerCall; ++i)
            text += i % 10 == 9 ? "word\n" : "word ";
        // The connection is opened and the command prepared before the timed loop, so a TLS
        // handshake does not weigh on the call-back rate.
        auto callbacks = [&](benchmark::State& state, wordserver::TServerContainer3& server,
                             TDBXTLSSettings over) {
            TDBXConnection connection;
            connection.Open("localhost", server.DSTCPServerTransport1.BoundPort(), 32, 30s, over);
            auto command = connection.CreateCommand();
            command->CommandType = TDBXCommand::ServerMethod;
            command->Text = "TServerMethods.ReverseWordsInStream";
            command->Prepare();
            for (auto _ : state) {
                // Every call gets a call-back and a stream of its own, so the text is read from
                // its beginning each time.
                command->Parameters()[0].Value().SetCallbackValue(std::make_unique<TTrue>());
                command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>(text), true);
                command->ExecuteUpdate();
            }
            state.SetItemsProcessed(state.iterations() * kWordsPerCall);
        };
        // Runs on four threads at once, each with its own io_context and socket, so the clients
        // share no connection.
        auto restPlain = [&](benchmark::State& state) {
            asio::io_context io;
            tcp::socket socket(io);
            const auto port = plain.DSHTTPService1.BoundPort();
            socket.connect({ asio::ip::make_address("127.0.0.1"), port });
            // Sends each small request at once instead of letting the kernel hold it back to join
            // it with later data. The TLS variant does the same, to keep the two comparable.
            socket.set_option(tcp::no_delay(true));
            Requests(state, socket, port);
        };
        auto restSecure = [&](benchmark::State& state) {
            asio::io_context io;
            asio::ssl::stream<tcp::socket> stream(io, client);
            const auto port = secure.DSHTTPService1.BoundPort();
            // The socket connects by address, so the name the certificate must carry is given
            // here; it has to be set before the handshake, which does the check.
            SSL_set1_host(stream.native_handle(), "localhost");
            stream.next_layer().connect({ asio::ip::make_address("127.0.0.1"), port });
            stream.next_layer().set_option(tcp::no_delay(true));
            stream.handshake(asio::ssl::stream_base::client);
            Requests(state, stream, port);
        };
        // The connection is declared inside the loop, so its opening and its destruction are both
        // timed, and one item is one whole connection.
        auto handshakes = [&](benchmark::State& state) {
            for (auto _ : state) {
                TDBXConnection connection;
                connection.Open("localhost", secure.DSTCPServerTransport1.BoundPort(), 32, 30s, tls);
            }
            state.SetItemsProcessed(state.iterations());
        };
        constexpr int kRounds = 11;
        // Registering the set anew for each round, rather than asking for repetitions, makes plain
        // and TLS take turns, since benchmarks run in the order of registration. The names stay
        // the same, so TRoundRates gathers one rate per round under each and can pair round with
        // round.
        for (int round = 0; round < kRounds; ++round) {
            // The arguments are copied at registration, hence std::ref for the server. Real time
            // is used because much of the work happens on the server's threads, which the client
            // thread's CPU time would leave out.
            benchmark::RegisterBenchmark("callbacks_plain", callbacks, std::ref(plain), TDBXTLSSettings {})
                ->UseRealTime()
                ->Iterations(3);
            benchmark::RegisterBenchmark("callbacks_tls", callbacks, std::ref(secure), tls)
                ->UseRealTime()
                ->Iterations(3);
            // The iterations are per thread: 4 times 1500 makes 6000 requests a round.
            benchmark::RegisterBenchmark("rest_plain", restPlain)
                ->UseRealTime()
                ->Iterations(1500)
                ->Threads(4);
            benchmark::RegisterBenchmark("rest_tls", restSecure)->UseRealTime()->Iterations(1500)->Threads(4);
            benchmark::RegisterBenchmark("handshakes", handshakes)->UseRealTime()->Iterations(100);
        }
        bench::TRoundRates rates;
        benchmark::RunSpecifiedBenchmarks(&rates);
        // A ratio of 0.80 means that TLS reaches four fifths of the plain rate.
        std::printf("tls: callbacks_vs_plain=%.2f rest_vs_plain=%.2f handshakes_per_s=%.0f\n",
            rates.MedianRatio("callbacks_tls", "callbacks_plain"),
            rates.MedianRatio("rest_tls", "rest_plain"), rates.MedianRate("handshakes"));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tls bench: %s\n", e.what());
        return 1;
    }
}
