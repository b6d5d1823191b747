// As many idle TCP connections as the descriptor limit lets one wordserver process hold, and what
// they cost it: resident memory per connection and threads while they idle (counted at a few
// connection counts on the way up); then a call on every connection, each of which must be answered.
// wordserver runs as a program of its own and says in its log how many connections its limit leaves
// room for. The clients run in child processes, each under a descriptor limit of its own and each
// connecting from a loopback address of its own (127.0.0.2 and up), so that no source address runs
// out of ephemeral ports. Loopback only; it ends by itself.
//   idle_conns          the connections open and accepted at the end
//   kib_per_idle_conn   the server's resident memory they added, per connection
//   threads_idle        the server's threads with all of them open; threads_by_conns on the way up
//   calls_after         ok when every connection answered its call with the right result
#include "bench/TProcessStatus.h"
#include "platform/net/TDescriptorLimit.h"
#include "platform/remoting/Protocol.h"
#include "testkit/TChildProcess.h"
#include "wordserver/ConsoleServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using remoting::protocol::TFrameKind;
using namespace std::chrono_literals;

// Connections per client process: well inside its own descriptor limit and its address's ports.
constexpr std::size_t kPerClient = 5000;
// Descriptors a client process keeps besides its connections.
constexpr std::size_t kClientMargin = 100;
// The steps in which the connections are opened; the server's threads are counted after each.
constexpr std::size_t kSteps = 4;
// How long any one step may take before the run gives up; the server's idle timeout (two
// minutes) must not end the first connections before the last call.
constexpr auto kPatience = 60s;
// Long enough for the call threads of a step to have gone (they wait half a second for more work).
constexpr auto kSettle = 1500ms;

const tcp::endpoint kServerAddress(asio::ip::make_address_v4("127.0.0.1"), 0);

std::string ReverseCall(const std::string& text)
{
    return remoting::protocol::TFrameWriter(TFrameKind::Call)
        .ShortString("TServerMethods.ReverseString")
        .U16(1)
        .Value(remoting::protocol::TValueKind::String, text)
        .Finish();
}

// One call of ReverseString and its answer, read as a whole frame; true if the answer is right.
bool CallReverse(tcp::socket& socket)
{
    static const auto call = ReverseCall("abc");
    asio::write(socket, asio::buffer(call));
    unsigned char header[remoting::protocol::LengthSize];
    asio::read(socket, asio::buffer(header));
    std::size_t length = 0;
    for (unsigned char c : header)
        length = length << 8 | c;
    if (length == 0 || length > 4096)
        return false;
    std::string frame(length, '\0');
    asio::read(socket, asio::buffer(frame));
    return static_cast<TFrameKind>(frame[0]) == TFrameKind::Result
        && remoting::protocol::ParseResult(std::string_view(frame).substr(1)).bytes == "cba";
}

// A client process's orders, one byte each over a pipe, and its reports ('o' done, 'f' failed).
enum TOrder : char { Connect = 'c', Call = 'x', Quit = 'q' };

// The client process: each Connect opens the next share of its connections, from its own address;
// Call makes a call on every connection; Quit closes them all and ends the process.
[[noreturn]] void RunClient(std::size_t index, std::size_t count, std::uint16_t port, int orders, int reports)
{
    asio::io_context io;
    const tcp::endpoint source(asio::ip::address_v4(0x7f000002 + static_cast<std::uint32_t>(index)), 0);
    const tcp::endpoint server(kServerAddress.address(), port);
    std::vector<tcp::socket> sockets;
    sockets.reserve(count);
    std::size_t step = 0;
    for (char order; ::read(orders, &order, 1) == 1 && order != Quit;) {
        bool ok = true;
        try {
            if (order == Connect) {
                for (const auto upTo = count * ++step / kSteps; sockets.size() < upTo;) {
                    auto& socket = sockets.emplace_back(io);
                    socket.open(tcp::v4());
                    socket.bind(source);
                    socket.connect(server);
                }
            } else {
                for (auto& socket : sockets)
                    ok = CallReverse(socket) && ok;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "scale bench: client %zu: %s\n", index, e.what());
            ok = false;
        }
        const char report = ok ? 'o' : 'f';
        if (::write(reports, &report, 1) != 1)
            break;
    }
    ::_exit(0); // nothing of the parent's, its server process above all, is the child's to end
}

// The parent's side of one client process; the process is killed and reaped with it.
class TClientProcess {
public:
    TClientProcess(std::size_t index, std::size_t count, std::uint16_t port)
    {
        int orders[2], reports[2];
        if (::pipe(orders) != 0 || ::pipe(reports) != 0)
            throw std::runtime_error("no pipe for a client process");
        const auto parent = ::getpid();
        FPid = ::fork();
        if (FPid < 0) {
            for (int fd : { orders[0], orders[1], reports[0], reports[1] })
                ::close(fd);
            throw std::runtime_error("no client process");
        }
        if (FPid == 0) {
            // It holds the pipes of the client processes made before it, so it would not see the
            // parent's end: it ends with the parent instead.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(orders[1]);
            ::close(reports[0]);
            RunClient(index, count, port, orders[0], reports[1]);
        }
        ::close(orders[0]);
        ::close(reports[1]);
        FOrders = orders[1];
        FReports = reports[0];
    }
    ~TClientProcess()
    {
        Reap();
        ::close(FOrders);
        ::close(FReports);
    }
    TClientProcess(const TClientProcess&) = delete;
    TClientProcess& operator=(const TClientProcess&) = delete;

    bool Order(TOrder order)
    {
        const char byte = order;
        return ::write(FOrders, &byte, 1) == 1;
    }
    // The report on the last order: true if it was carried out, false if it failed, the process
    // ended or the patience ran out.
    bool Done()
    {
        char report = 0;
        return WaitForReport() && ::read(FReports, &report, 1) == 1 && report == 'o';
    }
    // Has it close its connections and waits for its end (the end of its reports); kills it if it
    // does not end.
    void Quit()
    {
        Order(TOrder::Quit);
        for (char report; WaitForReport() && ::read(FReports, &report, 1) == 1;) { }
        Reap();
    }

private:
    bool WaitForReport()
    {
        pollfd p { FReports, POLLIN, 0 };
        return ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) == 1;
    }
    void Reap() noexcept
    {
        if (FPid <= 0) // never -1, which would signal every process there is
            return;
        ::kill(FPid, SIGKILL); // an ended process stays ours until reaped
        ::waitpid(FPid, nullptr, 0);
        FPid = 0;
    }

    pid_t FPid { 0 }; // 0 once reaped
    int FOrders { -1 };
    int FReports { -1 };
};

// Gives every client process the order at once and waits for all of them; true if all carried it out.
bool OrderAll(std::vector<std::unique_ptr<TClientProcess>>& clients, TOrder order)
{
    bool ok = true;
    for (auto& client : clients)
        ok = client->Order(order) && ok;
    for (auto& client : clients)
        ok = client->Done() && ok;
    return ok;
}

// wordserver with its log in a file of its own, gone with it.
class TServer {
public:
    TServer()
        : FLog(
            std::filesystem::temp_directory_path() / ("scale-bench-" + std::to_string(::getpid()) + ".log"))
        , FProcess(WORDSERVER_PROGRAM,
              { "--no-console", "--bind", kServerAddress.address().to_string(), "--tcp-port", "0",
                  "--http-port", "0" },
              LogTo(FLog))
        , FStatus(std::to_string(FProcess.Pid()))
    {
        std::smatch port;
        if (!FProcess.WaitForOutput("HTTP port", 10s)
            || !std::regex_search(FProcess.Out(), port, std::regex("TCP/IP port ([0-9]+)")))
            throw std::runtime_error("wordserver did not start: " + FProcess.Out() + Log());
        FPort = static_cast<std::uint16_t>(std::stoi(port[1]));
    }
    ~TServer()
    {
        std::error_code ec;
        std::filesystem::remove(FLog, ec);
    }

    std::uint16_t Port() const { return FPort; }
    const TProcessStatus& Status() const { return FStatus; }
    std::string Log() const
    {
        std::ifstream file(FLog);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The connections wordserver's descriptor limit leaves room for, as its log says once it
    // serves; without such a line its default limit of connections stands.
    std::size_t MaxConnections() const
    {
        const std::regex lowered("leaves room for ([0-9]+) connections");
        for (const auto deadline = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
            const auto log = Log();
            std::smatch room;
            if (std::regex_search(log, room, lowered))
                return std::stoul(room[1]);
        }
        return wordserver::TConsoleOptions {}.maxConnections;
    }
    // Waits until the server holds `count` descriptors; false if the patience runs out first.
    bool AwaitDescriptors(long count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (FStatus.Descriptors() != count)
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            else
                std::this_thread::sleep_for(20ms);
        return true;
    }
    // SIGTERM, then its exit code.
    int Stop()
    {
        FProcess.Signal(SIGTERM);
        return FProcess.WaitForExit(30s);
    }

private:
    static testkit::TChildProcess::TOptions LogTo(const std::filesystem::path& log)
    {
        testkit::TChildProcess::TOptions options;
        options.errors = testkit::TChildProcess::TErrors::File;
        options.errorFile = log.string();
        return options;
    }

    std::filesystem::path FLog;
    testkit::TChildProcess FProcess;
    TProcessStatus FStatus;
    std::uint16_t FPort { 0 };
};

// A connection of the bench's own that makes one call and goes, so that the baseline holds what
// the first connection and the first call set up once: the reactor's tables, a call thread's arena.
bool WarmUp(const TServer& server)
{
    const auto descriptors = server.Status().Descriptors();
    {
        asio::io_context io;
        tcp::socket socket(io);
        socket.connect({ kServerAddress.address(), server.Port() });
        if (!CallReverse(socket))
            return false;
    }
    const bool back = server.AwaitDescriptors(descriptors);
    std::this_thread::sleep_for(kSettle);
    return back;
}

int Run()
{
    const auto limit = net::TDescriptorLimit::RaiseToHard(); // the client processes inherit it
    TServer server;
    const auto total = server.MaxConnections();
    const auto perClient = std::min(kPerClient, static_cast<std::size_t>(limit) - kClientMargin);
    const auto clientCount = (total + perClient - 1) / perClient;
    if (!WarmUp(server))
        throw std::runtime_error("the first call was not answered\n" + server.Log());
    const auto& status = server.Status();
    const auto descriptorsBefore = status.Descriptors();
    const auto residentBefore = status.ResidentKiB();
    std::ostringstream threadsByConns; // connections:threads, after each step
    threadsByConns << "0:" << status.Threads();

    std::vector<std::size_t> shares;
    std::vector<std::unique_ptr<TClientProcess>> clients;
    for (std::size_t i = 0; i < clientCount; ++i) {
        shares.push_back(total / clientCount + (i < total % clientCount));
        clients.push_back(std::make_unique<TClientProcess>(i, shares.back(), server.Port()));
    }
    bool ok = true;
    for (std::size_t step = 1; step <= kSteps && ok; ++step) {
        ok = OrderAll(clients, TOrder::Connect);
        std::size_t open = 0;
        for (auto share : shares)
            open += share * step / kSteps; // as RunClient counts its steps
        ok = ok && server.AwaitDescriptors(descriptorsBefore + static_cast<long>(open));
        std::this_thread::sleep_for(step == kSteps ? kSettle : 200ms);
        threadsByConns << ',' << open << ':' << status.Threads();
    }
    const auto idleConnections = static_cast<std::size_t>(status.Descriptors() - descriptorsBefore);
    const auto residentIdle = status.ResidentKiB();
    const auto threadsIdle = status.Threads();

    const bool answered = ok && OrderAll(clients, TOrder::Call);
    for (auto& client : clients)
        client->Quit();
    const int exit = server.Stop();
    std::printf("scale: idle_conns=%zu kib_per_idle_conn=%.2f threads_idle=%ld threads_by_conns=%s "
                "calls_after=%s\n",
        idleConnections, idleConnections > 0 ? (residentIdle - residentBefore) / idleConnections : 0.0,
        threadsIdle, threadsByConns.str().c_str(), answered ? "ok" : "failed");
    if (!answered || exit != 0) {
        std::fprintf(
            stderr, "scale bench: wordserver's exit code %d; its log:\n%s", exit, server.Log().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main()
{
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "scale bench: %s\n", e.what());
        return 1;
    }
}
