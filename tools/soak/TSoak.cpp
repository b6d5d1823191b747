/*
 * Runs the whole soak and turns it into an exit status. Run starts both servers, warms them up,
 * notes their idle threads and memory, puts the client coroutines on a few threads while a monitor
 * samples wordserver, and then compares the settled servers with the idle readings. One
 * TSoakContext carries the addresses, limits and counters to the clients. The order is essential:
 * the idle readings come before the load, the final ones before the servers are stopped, and the
 * logs are read after that.
 */
#include "tools/soak/TSoak.h"

#include "tools/soak/TDescriptorSqueeze.h"
#include "tools/soak/THttpClients.h"
#include "tools/soak/TRemotingClients.h"
#include "tools/soak/TServerProcess.h"
#include "tools/soak/TTunnelClients.h"

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace soak {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// A thousand and more connections on each side need more descriptors than the usual soft limit of
// 1024; the servers, started from here, inherit the raised limit.
void RaiseDescriptorLimit()
{
    rlimit limit {};
    // A process may raise its soft limit up to the hard limit without special rights. If that
    // fails, the run goes on, and the second getrlimit prints the limit that really holds.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    ::getrlimit(RLIMIT_NOFILE, &limit);
    std::printf("soak: descriptor limit %llu (inherited by the servers)\n",
        static_cast<unsigned long long>(limit.rlim_cur));
}

// Client coroutines spread over a few threads, each with an io_context of its own.
class TClientThreads {
public:
    // The hint of 1 tells each context that a single thread will run it. `count` must be at least
    // 1, because Spawn takes its index modulo the number of contexts.
    explicit TClientThreads(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            FContexts.push_back(std::make_unique<asio::io_context>(1));
    }

    // Deals the clients out in turn: with four contexts, clients 0, 4 and 8 share the first. Since
    // one thread runs each context, the steps of a client never overlap. Nothing starts before
    // Run, and the coroutines keep references to arguments such as `context`, which must therefore
    // outlive Run.
    template<class F> void Spawn(F&& make)
    {
        auto& io = *FContexts[FNext++ % FContexts.size()];
        asio::co_spawn(io, std::forward<F>(make), asio::detached);
    }

    // Runs every client to its end.
    void Run()
    {
        // Each io_context returns from run() when its last client has ended, and the jthreads join
        // as the vector is destroyed, so Run blocks until then.
        std::vector<std::jthread> threads;
        for (auto& io : FContexts)
            threads.emplace_back([&io] { io->run(); });
    }

private:
    std::vector<std::unique_ptr<asio::io_context>> FContexts;
    std::size_t FNext { 0 };
};

asio::ip::tcp::endpoint Loopback(std::uint16_t port)
{
    return { asio::ip::address_v4::loopback(), port };
}

// Waits until the thread count holds still (or reaches `target`), as connection threads wind down.
TServerProcess::TStatus Settled(const TServerProcess& server, int target, std::chrono::seconds patience)
{
    // Works in two ways. With a negative target it looks for a baseline and stops once ten
    // readings in a row, about a second, equal the one before. With a real target, say 12, it
    // returns at the first reading of 12, or after `patience` with the last reading, whatever that
    // is.
    const auto deadline = TClock::now() + patience;
    auto status = server.Status();
    int steady = 0;
    while (TClock::now() < deadline && status.threads != target) {
        std::this_thread::sleep_for(100ms);
        auto next = server.Status();
        steady = next.threads == status.threads ? steady + 1 : 0;
        status = next;
        if (target < 0 && steady >= 10)
            break;
    }
    return status;
}

// Waits a few seconds for the server's memory to come back within `limitMB`, as it hands back what a
// burst took; the last reading.
TServerProcess::TStatus MemoryBack(
    const TServerProcess& server, TServerProcess::TStatus status, double limitMB)
{
    // At most 20 waits of 250 ms, so 5 seconds; a reading already within the limit is returned at
    // once. The caller has to compare the result with the limit itself.
    for (int i = 0; i < 20 && status.rssMB > limitMB; ++i) {
        std::this_thread::sleep_for(250ms);
        status = server.Status();
    }
    return status;
}

// One condition of a passed run; a failed one is printed with its name and what was seen.
struct TCheck {
    std::string name;
    bool ok;
    std::string seen;
};

// Text beyond 255 characters is cut off. The arguments go straight to snprintf, so they must be
// plain numbers or C strings that match the format.
std::string Format(const char* format, auto... args)
{
    char text[256];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

bool SanitizerReported(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::string line;
    // The search does not stop at the first match, so each reporting line of the log is printed.
    bool reported = false;
    while (std::getline(log, line)) {
        if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos) {
            std::printf("soak: %s: %s\n", logPath.c_str(), line.c_str());
            reported = true;
        }
    }
    return reported;
}

} // namespace

TSoak::TSoak(TSoakOptions options)
    : FOptions(std::move(options))
{ }

int TSoak::Run()
{
    // Must come before the servers are started, since a child takes over the limits its parent has
    // at that moment.
    RaiseDescriptorLimit();
    // The order of the port lines decides the indexes: Port(0) is the TCP port and Port(1) the
    // HTTP port. Both servers are local objects, so their destructors stop them if something below
    // throws.
    TServerProcess wordserver("wordserver",
        { FOptions.wordserver, "--tcp-port", "0", "--http-port", "0", "--no-console" },
        FOptions.logDir + "/wordserver.log", { "TCP/IP port ", "HTTP port " });
    TServerProcess webhost("webhost", { FOptions.webhost, FOptions.orvanel, "--port", "0" },
        FOptions.logDir + "/webhost.log", { "http://127.0.0.1:" });

    TSoakContext context;
    context.remoting = Loopback(wordserver.Port(0));
    context.rest = Loopback(wordserver.Port(1));
    context.webhost = Loopback(webhost.Port(0));
    context.maxCalls = FOptions.maxCalls;
    context.serverTimeout = FOptions.serverTimeout;
    std::printf("soak: wordserver pid %d tcp %u http %u, webhost pid %d http %u\n", wordserver.Pid(),
        wordserver.Port(0), wordserver.Port(1), webhost.Pid(), webhost.Port(0));
    const std::vector<TTunnelTarget> tunnels { { context.rest, "", "tunnel wordserver" },
        { context.webhost, "", "tunnel webhost" } };

    // A few calls first, so that what is made once per process counts as its idle state.
    context.loadEnd = TClock::now() + 10s;
    // Enough for two rounds of the remoting client and up to 40 exchanges of each HTTP client. The
    // counters are not reset afterwards, so a wrong answer during the warm-up fails the run as
    // well.
    context.maxCalls = 2;
    {
        TClientThreads warmUp(1);
        warmUp.Spawn(GoodRemotingClient(context, 0));
        warmUp.Spawn(GoodHttpClient(context, 0, context.rest, false));
        warmUp.Spawn(GoodHttpClient(context, 0, context.webhost, true));
        for (const auto& tunnel : tunnels)
            warmUp.Spawn(GoodTunnelClient(context, tunnel, 0));
        warmUp.Run();
    }
    // Changed only after warmUp.Run() has returned, because the clients read maxCalls in each
    // round without a lock.
    context.maxCalls = FOptions.maxCalls;
    // The target of -1 asks for a steady reading. These values are the baseline for the thread and
    // memory checks at the end.
    const auto idle = Settled(wordserver, -1, 5s);
    const auto webIdle = Settled(webhost, -1, 5s);
    std::printf("soak: idle: wordserver %d threads %.1f MB, webhost %d threads %.1f MB\n", idle.threads,
        idle.rssMB, webIdle.threads, webIdle.rssMB);

    context.start = TClock::now();
    context.loadEnd = context.start + FOptions.load;
    // Clients that misbehave start within the first 60 % of the load, which leaves them time to be
    // cut off while the good clients are still at work. A load of 60 s gives a window of 36 s.
    const auto faultWindow = std::chrono::duration_cast<std::chrono::milliseconds>(FOptions.load) * 6 / 10;
    TClientThreads clients(FOptions.threads);
    for (unsigned i = 0; i < FOptions.tcpClients; ++i)
        clients.Spawn(GoodRemotingClient(context, i + 1));
    // The faults take turns and the starts are spread evenly over the window: with 100 clients
    // each of the five faults comes up 20 times. The client derives its number of answered
    // call-backs from `i % 4`, so any 20 clients in a row cover all pairs of fault and count.
    for (unsigned i = 0; i < FOptions.faultClients; ++i)
        clients.Spawn(FaultRemotingClient(context, i, static_cast<TFault>(i % FaultKinds),
            500ms + faultWindow * i / FOptions.faultClients));
    // The ids start at 1 because the warm-up has used 0, and the id seeds the random values.
    for (unsigned i = 0; i < FOptions.httpClients; ++i) {
        clients.Spawn(GoodHttpClient(context, i + 1, context.rest, false));
        clients.Spawn(GoodHttpClient(context, i + 1, context.webhost, true));
    }
    for (const auto& tunnel : tunnels) {
        for (unsigned i = 0; i < FOptions.tunnelClients; ++i)
            clients.Spawn(GoodTunnelClient(context, tunnel, i + 1));
        for (unsigned i = 0; i < FOptions.tunnelFaultClients; ++i)
            clients.Spawn(
                FaultTunnelClient(context, tunnel, i, static_cast<TTunnelFault>(i % TunnelFaultKinds),
                    500ms + faultWindow * i / FOptions.tunnelFaultClients));
    }
    // With badClients at 2 this is 16, and as each index goes to both servers, 32 connections are
    // made. If it is 0 the loop body never runs, so the division by `bad` is not reached.
    const unsigned bad = FOptions.badClients * BadHttpKinds;
    for (unsigned i = 0; i < bad; ++i)
        for (auto server : { context.rest, context.webhost })
            clients.Spawn(BadHttpClient(
                context, server, static_cast<TBadHttp>(i % BadHttpKinds), 1s + faultWindow * i / bad));
    // Large calls at a fifth and at half of the load, and frames dripped a byte at a time.
    const unsigned largeExpected = FOptions.largeBytes ? 3 : 0;
    // A size of 0 turns the large calls off and makes the expected count 0. As the window is 60 %
    // of the load, the delays fall at 20 %, 50 % and 30 % of it.
    if (FOptions.largeBytes) {
        clients.Spawn(LargeRemotingClient(context, 1, FOptions.largeBytes, faultWindow / 3));
        clients.Spawn(LargeRemotingClient(context, 2, FOptions.largeBytes, faultWindow * 5 / 6));
        clients.Spawn(LargeHttpClient(context, 3, context.rest, FOptions.largeBytes, faultWindow / 2));
    }
    for (int i = 0; i < DripKinds; ++i)
        clients.Spawn(DripRemotingClient(context, static_cast<TDrip>(i), 2s));

    std::atomic<bool> running { true };
    std::atomic<int> peakThreads { 0 };
    // Takes a reading every 250 ms, so a peak shorter than that can be missed. Every twentieth
    // tick, about every 5 seconds, it prints a line, and `tick / 4` turns ticks into seconds.
    std::jthread monitor([&] {
        for (int tick = 1; running; ++tick) {
            std::this_thread::sleep_for(250ms);
            const auto now = wordserver.Status();
            // The load and the store are separate steps, which is enough because the monitor is
            // the only thread that writes peakThreads.
            peakThreads = std::max(peakThreads.load(), now.threads);
            if (tick % 20 == 0)
                std::printf(
                    "soak: %3ds ok_calls=%llu callbacks=%llu faults=%llu wordserver %d threads %.0f MB\n",
                    tick / 4, static_cast<unsigned long long>(context.stats.OkCalls.load()),
                    static_cast<unsigned long long>(context.stats.Callbacks.load()),
                    static_cast<unsigned long long>(context.stats.FaultsDone.load()), now.threads, now.rssMB),
                    std::fflush(stdout);
        }
    });
    clients.Run();
    running = false;
    // The monitor reads `wordserver` and `context`, so it has to be finished before the server is
    // stopped and the figures are printed.
    monitor.join();

    std::vector<std::string> squeezeProblems;
    // Starts after all clients have ended, so running a server short of descriptors cannot disturb
    // their calls. The problems of both servers go into one list, which must be empty for the
    // check below.
    if (FOptions.squeeze) {
        squeezeProblems
            = TDescriptorSqueeze("wordserver", wordserver.Pid(), wordserver.Port(1), wordserver.Port(0))
                  .Run();
        for (auto& problem : TDescriptorSqueeze("webhost", webhost.Pid(), webhost.Port(0)).Run())
            squeezeProblems.push_back(std::move(problem));
        for (const auto& problem : squeezeProblems)
            std::printf("soak: %s\n", problem.c_str());
    }

    // Waits up to 15 seconds for the idle thread count to return. It comes after the squeeze, so
    // threads left behind by that are noticed too.
    const auto end = Settled(wordserver, idle.threads, 15s);
    const auto webEnd = Settled(webhost, webIdle.threads, 15s);
    // Ten per cent and 10 MB above idle are allowed: an idle size of 50 MB gives a limit of 65 MB.
    const double memoryLimit = idle.rssMB * 1.1 + 10, webMemoryLimit = webIdle.rssMB * 1.1 + 10;
    // Under a sanitizer the size says little, since AddressSanitizer for one holds freed memory
    // back. The wait is then skipped, and the memory checks below pass whatever the reading.
    const auto memoryEnd = FOptions.sanitized ? end : MemoryBack(wordserver, end, memoryLimit);
    const auto webMemoryEnd = FOptions.sanitized ? webEnd : MemoryBack(webhost, webEnd, webMemoryLimit);
    // Comes after the last readings, as the /proc entry goes away with the process, and before the
    // logs are searched, as LeakSanitizer writes its report when a program exits.
    const int wordserverExit = wordserver.Stop(30s);
    const int webhostExit = webhost.Stop(30s);
    // Both logs are read, so that every report is printed.
    const bool wordserverReported = SanitizerReported(wordserver.LogPath());
    const bool webhostReported = SanitizerReported(webhost.LogPath());
    const bool reported = wordserverReported || webhostReported;

    auto& stats = context.stats;
    std::fputs(stats.ProblemReport().c_str(), stdout);
    std::printf("soak: %u tcp clients, %u fault clients (%llu done, %llu silent ones cut off), %u+%u http "
                "clients; %llu call-backs; peak %d wordserver threads\n",
        FOptions.tcpClients, FOptions.faultClients, static_cast<unsigned long long>(stats.FaultsDone.load()),
        static_cast<unsigned long long>(stats.SilentCut.load()), FOptions.httpClients, FOptions.httpClients,
        static_cast<unsigned long long>(stats.Callbacks.load()), peakThreads.load());
    // The dying tunnel clients were started on each target, so with two targets and 10 such
    // clients the server must have ended 20 sessions.
    const auto tunnelFaults = static_cast<unsigned>(tunnels.size()) * FOptions.tunnelFaultClients;
    std::printf("soak: tunnel: %u good clients and %u dying ones on each of %zu servers; %llu calls in %llu "
                "steps, %llu steps asked again, %llu of %u dying clients' sessions ended by the server\n",
        FOptions.tunnelClients, FOptions.tunnelFaultClients, tunnels.size(),
        static_cast<unsigned long long>(stats.TunnelCalls.load()),
        static_cast<unsigned long long>(stats.TunnelSteps.load()),
        static_cast<unsigned long long>(stats.TunnelAskedAgain.load()),
        static_cast<unsigned long long>(stats.TunnelFreed.load()), tunnelFaults);
    // The totals follow from the kinds: with badClients at 2 there are 2 * 6 * 2 = 24 requests to
    // refuse and 2 * 2 * 2 = 8 slow ones to cut off.
    std::printf("soak: bad http: %llu of %u refused with 4xx and closed, %llu of %u slow ones cut off\n",
        static_cast<unsigned long long>(stats.BadRefused.load()),
        FOptions.badClients * (BadHttpKinds - SlowHttpKinds) * 2,
        static_cast<unsigned long long>(stats.SlowCut.load()), FOptions.badClients * SlowHttpKinds * 2);
    std::printf("soak: %llu of %u large calls answered, %llu of %d drip-fed frames cut off\n",
        static_cast<unsigned long long>(stats.LargeCalls.load()), FOptions.largeBytes ? 3u : 0u,
        static_cast<unsigned long long>(stats.DripCut.load()), DripKinds);
    // The peak is the kernel's own high-water mark over the life of the process, so unlike the
    // sampled thread peak it misses no short rise.
    std::printf(
        "soak: webhost rss_start_mb=%.1f rss_peak_mb=%.1f rss_end_mb=%.1f threads_idle=%d threads_end=%d\n",
        webIdle.rssMB, webMemoryEnd.hwmMB, webMemoryEnd.rssMB, webIdle.threads, webEnd.threads);
    std::printf("soak: wordserver exit %d, webhost exit %d%s\n", wordserverExit, webhostExit,
        reported ? ", sanitizer reports in the logs" : "");

    const unsigned refusedKinds = BadHttpKinds - SlowHttpKinds;
    // The counters are compared with the number of clients started, so a client that ended without
    // its expected outcome shows up here. SilentCut and SlowCut are only printed; a silent or slow
    // client that was not cut off is recorded as a problem and fails the third check.
    const std::vector<TCheck> checks {
        { "answers right", stats.Wrong == 0,
            Format("wrong=%llu", static_cast<unsigned long long>(stats.Wrong.load())) },
        { "good clients saw no error", stats.GoodErrors == 0,
            Format("good_errors=%llu", static_cast<unsigned long long>(stats.GoodErrors.load())) },
        { "every fault and bad request handled", stats.Problems() == stats.GoodErrors,
            Format("%llu mishandled", static_cast<unsigned long long>(stats.Problems() - stats.GoodErrors)) },
        { "bad requests refused", stats.BadRefused == FOptions.badClients * refusedKinds * 2,
            Format("%llu of %u", static_cast<unsigned long long>(stats.BadRefused.load()),
                FOptions.badClients * refusedKinds * 2) },
        { "large calls answered", stats.LargeCalls == largeExpected,
            Format("%llu of %u", static_cast<unsigned long long>(stats.LargeCalls.load()), largeExpected) },
        { "drip-fed frames cut off", stats.DripCut == DripKinds,
            Format("%llu of %d", static_cast<unsigned long long>(stats.DripCut.load()), DripKinds) },
        { "dying tunnel clients' sessions ended", stats.TunnelFreed == tunnelFaults,
            Format("%llu of %u", static_cast<unsigned long long>(stats.TunnelFreed.load()), tunnelFaults) },
        { "descriptor squeeze survived", squeezeProblems.empty(),
            Format("%zu problems", squeezeProblems.size()) },
        { "wordserver threads back to idle", end.threads == idle.threads,
            Format("threads_end=%d threads_idle=%d", end.threads, idle.threads) },
        { "webhost threads back to idle", webEnd.threads == webIdle.threads,
            Format("threads_end=%d threads_idle=%d", webEnd.threads, webIdle.threads) },
        { "wordserver memory back to idle", FOptions.sanitized || memoryEnd.rssMB <= memoryLimit,
            Format("rss_end_mb=%.1f, limit %.1f", memoryEnd.rssMB, memoryLimit) },
        { "webhost memory back to idle", FOptions.sanitized || webMemoryEnd.rssMB <= webMemoryLimit,
            Format("rss_end_mb=%.1f, limit %.1f", webMemoryEnd.rssMB, webMemoryLimit) },
        { "wordserver exit 0", wordserverExit == 0, Format("exit %d", wordserverExit) },
        { "webhost exit 0", webhostExit == 0, Format("exit %d", webhostExit) },
        { "no sanitizer reports", !reported, "see the lines above" },
    };
    // Gathers the names of all failed checks, so one run shows everything that went wrong; an
    // empty string means the run passed.
    std::string failed;
    for (const auto& check : checks)
        if (!check.ok) {
            std::printf("soak: FAILED check \"%s\": %s\n", check.name.c_str(), check.seen.c_str());
            failed += (failed.empty() ? "" : ", ") + check.name;
        }
    const bool ok = failed.empty();
    std::printf("soak: %s\n", ok ? "passed" : ("FAILED: " + failed).c_str());
    // Printed for failed runs too, with the figures of wordserver as key=value pairs; those of
    // webhost are in the earlier line.
    std::printf("soak: ok_calls=%llu wrong=%llu good_errors=%llu rss_start_mb=%.1f rss_peak_mb=%.1f "
                "rss_end_mb=%.1f threads_idle=%d threads_end=%d\n",
        static_cast<unsigned long long>(stats.OkCalls.load()),
        static_cast<unsigned long long>(stats.Wrong.load()),
        static_cast<unsigned long long>(stats.GoodErrors.load()), idle.rssMB, memoryEnd.hwmMB,
        memoryEnd.rssMB, idle.threads, end.threads);
    return ok ? 0 : 1;
}

} // namespace soak
