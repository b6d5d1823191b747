/*
 * Runs one nginx child process for as long as the object lives. The constructor picks a port,
 * writes a configuration into a new scratch folder, launches the process and polls the port until
 * a connection succeeds. The destructor asks the process to end and waits before it deletes the
 * folder, which also holds the pid file and the error log.
 */
#include "bench/TNginx.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <csignal>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace bench {

std::uint16_t TNginx::FreePort()
{
    boost::asio::io_context io;
    // Binding to port 0 makes the kernel choose a free port; the acceptor gives it up on return,
    // so that nginx can bind it.
    boost::asio::ip::tcp::acceptor acceptor(io, { boost::asio::ip::make_address("127.0.0.1"), 0 });
    return acceptor.local_endpoint().port();
}

bool TNginx::Accepts(std::uint16_t port)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({ boost::asio::ip::make_address("127.0.0.1"), port }, ec);
    return !ec;
}

TNginx::TNginx(unsigned workers)
    : FPort(FreePort())
{
    char pattern[] = "/tmp/http-bench-XXXXXX";
    FDir = ::mkdtemp(pattern);
    std::ofstream(FDir / "nginx.conf")
        << "daemon off;\nmaster_process on;\nworker_processes " << workers << ";\n"
        << "pid " << (FDir / "nginx.pid").string() << ";\nerror_log " << (FDir / "error.log").string()
        << ";\n"
        << "events { worker_connections 1024; }\n"
        << "http {\n  access_log off;\n  server {\n    listen 127.0.0.1:" << FPort << ";\n"
        << "    location / { default_type application/json; return 200 '{\"result\":[\"cba\"]}'; }\n  "
           "}\n}\n";
    testkit::TChildProcess::TOptions options;
    options.errors = testkit::TChildProcess::TErrors::Inherited;
    FProcess = std::make_unique<testkit::TChildProcess>("/usr/sbin/nginx",
        std::vector<std::string> { "-q", "-p", FDir.string() + "/", "-c", (FDir / "nginx.conf").string() },
        options);
    for (int i = 0; i < 300 && !Accepts(FPort); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The destructor does not run after a throw from here, so the folder stays and the log can be
    // read.
    if (!Accepts(FPort))
        throw std::runtime_error("nginx did not start; see " + (FDir / "error.log").string());
}

TNginx::~TNginx()
{
    FProcess->Signal(SIGTERM);
    FProcess->WaitForExit(std::chrono::seconds(30));
    FProcess.reset();
    std::filesystem::remove_all(FDir);
}

} // namespace bench
