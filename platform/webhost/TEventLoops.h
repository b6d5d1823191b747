#pragma once

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <thread>
#include <vector>

namespace webhost {

// The host's event loops, each run by one thread of its own, so that a connection, which stays on
// one loop, never needs a lock or a strand.
class TEventLoops {
public:
    explicit TEventLoops(std::size_t count);
    // The first loop goes first: the listener's pending accept on it holds a socket of another loop.
    ~TEventLoops();
    TEventLoops(const TEventLoops&) = delete;
    TEventLoops& operator=(const TEventLoops&) = delete;

    std::size_t Count() const { return FLoops.size(); }
    boost::asio::io_context& operator[](std::size_t index) const { return *FLoops[index]; }

    // Starts the threads; each runs its loop, also while the loop has nothing to do, until Stop().
    void Start();
    void Stop();

private:
    using TWorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    std::vector<std::unique_ptr<boost::asio::io_context>> FLoops;
    std::vector<TWorkGuard> FWork;
    std::vector<std::jthread> FThreads;
};

} // namespace webhost
