#include "tools/soak/TDescriptorSqueeze.h"

#include "platform/remoting/Protocol.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace soak {

namespace {

using namespace std::chrono_literals;
using remoting::protocol::TFrameKind;
using remoting::protocol::TFrameWriter;
using remoting::protocol::TValueKind;

// A blocking loopback socket, closed when it goes.
class TSocket {
public:
    explicit TSocket(std::uint16_t port)
        : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConnected = FFd >= 0 && ::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~TSocket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    bool Connected() const { return FConnected; }

    bool Send(const std::string& bytes)
    {
        return ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // What arrives until the server closes or `patience` runs out.
    std::string ReadToEnd(std::chrono::milliseconds patience)
    {
        std::string all;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p { FFd, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return all;
            char buffer[4096];
            const auto n = ::recv(FFd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return all;
            all.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int FFd;
    bool FConnected { false };
};

std::size_t OpenDescriptors(pid_t pid)
{
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
         !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

bool Alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

const std::string ReverseRequest = "GET /remoting/rest/TServerMethods/ReverseString/squeeze HTTP/1.1\r\n"
                                   "Host: 127.0.0.1\r\nConnection: close\r\n\r\n";

bool ReverseAnswered(const std::string& answer)
{
    return answer.starts_with("HTTP/1.1 200")
        && answer.find(R"({"result":["ezeeuqs"]})") != std::string::npos;
}

std::vector<std::string> TDescriptorSqueeze::Run()
{
    rlimit before {};
    if (::prlimit(FServer, RLIMIT_NOFILE, nullptr, &before) != 0)
        return { Problem("cannot read the server's descriptor limit") };
    rlimit squeezed = before;
    squeezed.rlim_cur = OpenDescriptors(FServer) + 16;
    if (::prlimit(FServer, RLIMIT_NOFILE, &squeezed, nullptr) != 0)
        return { Problem("cannot lower the server's descriptor limit") };
    auto problems = Squeezed();
    ::prlimit(FServer, RLIMIT_NOFILE, &before, nullptr);
    return problems;
}

std::vector<std::string> TDescriptorSqueeze::Squeezed()
{
    std::vector<std::string> problems;
    std::vector<std::unique_ptr<TSocket>> crowd;
    for (int i = 0; i < 60; ++i)
        crowd.push_back(std::make_unique<TSocket>(FTcpPort.value_or(FHttpPort)));
    TSocket firstWaiting(FHttpPort), secondWaiting(FHttpPort);
    if (!firstWaiting.Send(ReverseRequest) || !secondWaiting.Send(ReverseRequest))
        problems.push_back(Problem("could not send the waiting HTTP requests"));
    std::this_thread::sleep_for(1500ms); // the server keeps failing to accept meanwhile
    if (!Alive(FServer))
        problems.push_back(Problem("the server died while out of descriptors"));
    crowd.clear();

    for (auto* waiting : { &firstWaiting, &secondWaiting })
        if (const auto answer = waiting->ReadToEnd(10s); !ReverseAnswered(answer))
            problems.push_back(Problem(
                "a waiting HTTP request got \"" + answer.substr(0, 60) + "\" once descriptors were free"));
    if (FTcpPort ? !ServesTCPCall() : !ServesHTTPCall())
        problems.push_back(Problem(std::string("a new ") + (FTcpPort ? "TCP" : "HTTP")
            + " call was not served once descriptors were free"));
    return problems;
}

bool TDescriptorSqueeze::ServesTCPCall()
{
    TSocket fresh(*FTcpPort);
    fresh.Send(TFrameWriter(TFrameKind::Call)
                   .ShortString("TServerMethods.ReverseString")
                   .U16(1)
                   .Value(TValueKind::String, "again")
                   .Finish());
    // Result frame: length, kind 4, value kind 1, length 5, "niaga".
    const auto result = fresh.ReadToEnd(2s);
    return result.size() >= 15 && result[4] == static_cast<char>(TFrameKind::Result)
        && result.substr(10, 5) == "niaga";
}

bool TDescriptorSqueeze::ServesHTTPCall()
{
    TSocket fresh(FHttpPort);
    return fresh.Send(ReverseRequest) && ReverseAnswered(fresh.ReadToEnd(2s));
}

} // namespace soak
