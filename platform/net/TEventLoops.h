#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net {

// A server's event loops, each run by one thread of its own, so that a connection, which stays on
// one loop, never needs a lock or a strand.
class TEventLoops {
public:
    // Each loop sets up its reactor (three descriptors) here, not at its first socket: when
    // descriptors run short, that fails the server's start, not an accept later on. Throws
    // boost::system::system_error. A handler that throws is logged as "<logName>: <what>".
    TEventLoops(std::size_t count, std::string logName);
    // The first loop goes first: the listener's pending accept on it holds a socket of another loop.
    ~TEventLoops();
    TEventLoops(const TEventLoops&) = delete;
    TEventLoops& operator=(const TEventLoops&) = delete;

    std::size_t Count() const { return FLoops.size(); }
    boost::asio::io_context& operator[](std::size_t index) const { return *FLoops[index]; }

    // Starts the threads; each runs its loop, also while the loop has nothing to do, until Stop().
    void Start();
    // Stops the loops and joins their threads; what is still queued on a loop is freed with it.
    void Stop();

    // Runs loop until it stops. A handler that throws is the last thing that may fail: it is logged
    // and the loop goes on serving its other connections, so that no client may end the server.
    static void RunGuarded(boost::asio::io_context& loop, std::string_view logName) noexcept;

private:
    using TWorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    std::vector<std::unique_ptr<boost::asio::io_context>> FLoops;
    std::vector<TWorkGuard> FWork;
    std::vector<std::jthread> FThreads;
    std::string FLogName;
};

} // namespace net
