#pragma once

#include "platform/remoting/TDSTransport.h"
#include "platform/remoting/TRESTDispatcher.h"
#include "platform/rtl/TAccessLog.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace remoting {

class TDSServer;
class THTTPListener;
struct THTTPShared;

// HTTP/1.1 access to the server's classes through the REST mapping of TRESTDispatcher, on
// asynchronous Beast connections served by a few threads, each with an event loop of its own. Calls
// over large bodies run on a pool of worker threads, so that a long call delays no other
// connection. Every read and write has a deadline (ReadTimeout), so a client that sends half a
// request, or nothing, is cut off. It starts and stops with its server like any transport; Active is
// kept as a stored setting only. Stop is graceful: it stops accepting, closes the connections that
// wait for a request, and lets the requests in progress finish (for ReadTimeout at most), answered
// with Connection: close.
class TDSHTTPService : public TDSTransport {
public:
    explicit TDSHTTPService(TDSServer& server);
    ~TDSHTTPService() override;

    std::uint16_t HttpPort { 8080 }; // 0: any free port, see BoundPort
    std::string BindAddress { "0.0.0.0" };
    std::string RESTContext { "rest" };
    std::uint16_t DSPort { 211 };
    bool Active { false };
    std::chrono::milliseconds ReadTimeout { std::chrono::seconds(30) };
    unsigned ThreadCount { 0 }; // event loops; 0: one per core, at most 8
    unsigned WorkerThreads { 32 }; // methods running at once; more requests wait for a worker
    std::shared_ptr<rtl::TAccessLog> AccessLog; // a line for every answer, when set before Start

    void Start() override;
    void Stop() override;
    std::uint16_t BoundPort() const;

private:
    TDSServer& FServer;
    TRESTDispatcher FDispatcher;
    mutable std::mutex FLock;
    using TWorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
    std::vector<std::unique_ptr<boost::asio::io_context>> FLoops; // one per thread
    std::vector<std::unique_ptr<TWorkGuard>> FWork;
    std::unique_ptr<boost::asio::thread_pool> FWorkers;
    std::unique_ptr<THTTPShared> FShared;
    std::shared_ptr<THTTPListener> FListener;
    std::vector<std::thread> FThreads;
    std::uint16_t FBoundPort { 0 };
};

} // namespace remoting
