// The servers as a service manager runs them: a start that fails ends with a non-zero exit code and
// its reason, log lines carry their syslog priority when standard error is the journal, and SIGHUP
// opens the moved log files again (logrotate's way) while the server goes on.

#include "testkit/Fetch.h"
#include "testkit/TChildProcess.h"
#include "testkit/TSilentServer.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace packaging::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testkit::TChildProcess;

const std::string Wordserver = PROGRAM_DIR "/wordserver";
const std::string Webhost = PROGRAM_DIR "/webhost";

// A folder of the test's own, gone with the object.
struct TScratch {
    fs::path path = fs::temp_directory_path() / ("daemon-test-" + std::to_string(::getpid()));
    TScratch() { fs::create_directories(path); }
    ~TScratch() { fs::remove_all(path); }
};

std::string ReadFile(const fs::path& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// Waits up to ten seconds for the file to hold the text.
bool WaitForFile(const fs::path& path, const std::string& text)
{
    for (int i = 0; i < 100; ++i) {
        if (ReadFile(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The options of a server whose standard error is the file, made beforehand. With journal set, the
// server's JOURNAL_STREAM names that file's device and inode, as systemd names the journal's stream;
// "mismatch" names another file's, as a child of a service whose stderr was redirected inherits it.
enum class TJournal { None, Matching, Mismatch };

TChildProcess::TOptions ErrorsToFile(const fs::path& file, TJournal journal)
{
    std::ofstream created(file); // so that its inode is known before the server opens it
    struct stat status { };
    ::stat((journal == TJournal::Mismatch ? fs::temp_directory_path() : file).c_str(), &status);
    TChildProcess::TOptions options;
    options.errors = TChildProcess::TErrors::File;
    options.errorFile = file.string();
    options.environment.push_back("JOURNAL_STREAM");
    if (journal != TJournal::None)
        options.environment.back()
            = "JOURNAL_STREAM=" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    return options;
}

struct TBadStart {
    std::string program;
    std::vector<std::string> args;
    std::string reason; // in the error line
};

std::ostream& operator<<(std::ostream& os, const TBadStart& c)
{
    os << c.program;
    for (const auto& arg : c.args)
        os << ' ' << arg;
    return os;
}

// Each failed start ends with 1 and one error line; under the journal that line is priority 3, so
// that `journalctl -p err` shows it.
TEST(DaemonTest, AFailedStartExitsNonZeroWithItsReasonAsAnError)
{
    TScratch scratch;
    testkit::TSilentServer taken;
    const auto port = std::to_string(taken.Port());
    const std::string missing = (scratch.path / "no-such-folder" / "x.log").string();
    const std::vector<TBadStart> cases {
        { Wordserver, { "--no-console", "--tcp-port", port, "--http-port", "0" },
            "Could not bind socket on port " },
        { Wordserver, { "--no-console", "--tcp-port", "0", "--http-port", "0", "--access-log", missing },
            "Cannot open the access log" },
        { Wordserver, { "--no-console", "--tcp-port", "0", "--http-port", "0", "--log-file", missing },
            "Cannot open the log file" },
        { Webhost, { "--port", port }, "Address already in use" },
        { Webhost, { "--port", "0", "--access-log", missing }, "Cannot open the access log" },
        { Webhost, { "--port", "0", "--log-file", missing }, "Cannot open the log file" },
    };
    for (const auto& c : cases) {
        for (const auto journal : { TJournal::None, TJournal::Matching }) {
            SCOPED_TRACE(::testing::Message() << c << (journal == TJournal::Matching ? " (journal)" : ""));
            const auto errors = scratch.path / "stderr";
            TChildProcess server(c.program, c.args, ErrorsToFile(errors, journal));
            EXPECT_EQ(server.WaitForExit(), 1);
            const auto log = ReadFile(errors);
            EXPECT_NE(log.find(c.reason), std::string::npos) << log;
            const auto name = fs::path(c.program).filename().string();
            if (journal == TJournal::Matching)
                EXPECT_TRUE(log.starts_with("<3>" + name + ": ")) << log;
            else
                EXPECT_TRUE(std::regex_search(log, std::regex("^[0-9-]+T[0-9:.]+Z " + name + ": "))) << log;
        }
    }
}

// Info and warnings under the journal: a descriptor limit too low for the connections asked for is
// a warning. A JOURNAL_STREAM that is not standard error's keeps the timestamps.
TEST(DaemonTest, LogLinesCarryTheirPriorityOnlyWhenStandardErrorIsTheJournal)
{
    TScratch scratch;
    const auto errors = scratch.path / "stderr";
    for (const auto journal : { TJournal::Matching, TJournal::Mismatch }) {
        SCOPED_TRACE(journal == TJournal::Matching ? "journal" : "another stream");
        auto options = ErrorsToFile(errors, journal);
        options.limits.push_back({ RLIMIT_NOFILE, 256 });
        TChildProcess server(Wordserver, { "--no-console", "--tcp-port", "0", "--http-port", "0" }, options);
        ASSERT_TRUE(WaitForFile(errors, "wordserver: serving")) << ReadFile(errors);
        server.Signal(SIGTERM);
        EXPECT_EQ(server.WaitForExit(), 0);
        const auto log = ReadFile(errors);
        const std::string lowered = "wordserver: the descriptor limit of 256 leaves room for ";
        if (journal == TJournal::Matching) {
            EXPECT_NE(log.find("<6>wordserver: serving TCP on "), std::string::npos) << log;
            EXPECT_NE(log.find("<4>" + lowered), std::string::npos) << log;
            EXPECT_NE(log.find("<6>wordserver: stopped\n"), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("<"), std::string::npos) << log;
            EXPECT_TRUE(std::regex_search(log, std::regex("Z " + lowered))) << log;
        }
    }
}

struct TRotated {
    std::string program;
    std::vector<std::string> args; // with the ports, which the server then prints
    std::regex httpPort; // the line of its standard output that names its HTTP port
};

// The port from the first line of the output that names it; 0 if none does.
std::uint16_t HttpPort(TChildProcess& process, const std::regex& portLine)
{
    for (int i = 0; i < 5; ++i) {
        std::smatch port;
        const auto line = process.ReadLine();
        if (std::regex_match(line, port, portLine))
            return static_cast<std::uint16_t>(std::stoi(port[1]));
    }
    return 0;
}

// logrotate moves the log and the access log away and sends SIGHUP: what the server writes after
// it goes to new files of the old names, and the server serves on.
TEST(DaemonTest, SighupOpensTheMovedLogFilesAgain)
{
    TScratch scratch;
    const auto log = scratch.path / "server.log";
    const auto access = scratch.path / "access.log";
    const std::vector<std::string> files { "--log-file", log.string(), "--access-log", access.string() };
    const std::vector<TRotated> servers {
        { Wordserver, { "--no-console", "--tcp-port", "0", "--http-port", "0" },
            std::regex("HTTP port ([0-9]+)") },
        { Webhost, { "--port", "0" }, std::regex("webhost: .* on http://127.0.0.1:([0-9]+)/") },
    };
    const std::string request = "/remoting/rest/TServerMethods/ReverseString/";
    for (auto server : servers) {
        SCOPED_TRACE(server.program);
        server.args.insert(server.args.end(), files.begin(), files.end());
        TChildProcess process(server.program, server.args);
        const auto name = fs::path(server.program).filename().string();
        const auto http = HttpPort(process, server.httpPort);
        ASSERT_NE(http, 0) << process.Out();
        ASSERT_TRUE(WaitForFile(log, name + ": serving")) << ReadFile(log);
        EXPECT_EQ(testkit::Get(http, request + "before").body(), "{\"result\":[\"erofeb\"]}");
        // The access log's line is written once the answer is on its way: it may come a moment later.
        ASSERT_TRUE(WaitForFile(access, request + "before")) << ReadFile(access);

        fs::rename(log, scratch.path / "server.log.1");
        fs::rename(access, scratch.path / "access.log.1");
        process.Signal(SIGHUP);
        ASSERT_TRUE(WaitForFile(log, name + ": SIGHUP: log files opened again")) << "no new log";
        EXPECT_EQ(testkit::Get(http, request + "after").body(), "{\"result\":[\"retfa\"]}");
        process.Signal(SIGTERM);
        EXPECT_EQ(process.WaitForExit(), 0);

        EXPECT_NE(ReadFile(scratch.path / "access.log.1").find(request + "before"), std::string::npos);
        const auto accessAfter = ReadFile(access);
        EXPECT_EQ(accessAfter.find(request + "before"), std::string::npos) << accessAfter;
        EXPECT_NE(accessAfter.find(request + "after"), std::string::npos) << accessAfter;
        EXPECT_NE(ReadFile(log).find(name + ": stopped"), std::string::npos) << ReadFile(log);
        EXPECT_EQ(ReadFile(scratch.path / "server.log.1").find("stopped"), std::string::npos);
        fs::remove(scratch.path / "server.log.1");
        fs::remove(scratch.path / "access.log.1");
        fs::remove(log);
        fs::remove(access);
    }
}

} // namespace
} // namespace packaging::test
