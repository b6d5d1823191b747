// The wordserver program with --users, run as a child process: the start refusals, where it listens
// without TLS, and the users file read again on SIGHUP while a call goes on.

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "testkit/OwnNetworkAddress.h"
#include "testkit/TChildProcess.h"
#include "testkit/TTestUsersFile.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <csignal>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <thread>

namespace wordserver::test {
namespace {

using namespace std::chrono_literals;
using testkit::TChildProcess;
using testkit::TTestUsersFile;

// Starts the program on ports the system picks, with the arguments of the test added at the end.
// Errors go to a pipe because the tests look for log lines in Err().
TChildProcess Wordserver(const std::vector<std::string>& more)
{
    std::vector<std::string> args { "--no-console", "--tcp-port", "0", "--http-port", "0" };
    args.insert(args.end(), more.begin(), more.end());
    TChildProcess::TOptions options;
    options.errors = TChildProcess::TErrors::Pipe;
    return TChildProcess(WORDSERVER_PATH, args, options);
}

// The TCP port from the banner; 0 when there is none.
std::uint16_t TCPPort(TChildProcess& server)
{
    // The HTTP line comes after the TCP line, so once it is there both can be read. The first line
    // read is skipped; the second must be the TCP line and nothing else.
    server.WaitForOutput("HTTP port ", 10s);
    server.ReadLine();
    const auto line = server.ReadLine();
    std::smatch match;
    if (!std::regex_search(line, match, std::regex("^TCP/IP port ([0-9]+)$")))
        return 0;
    return static_cast<std::uint16_t>(std::stoi(match[1]));
}

// Reads the server's log until the text is in it `times` times (ten seconds at most).
bool LogSays(TChildProcess& server, const std::string& text, int times = 1)
{
    // Counts afresh in all the output so far, moving on one character after each hit.
    const auto count = [&] {
        int n = 0;
        for (auto at = server.Err().find(text); at != std::string::npos; at = server.Err().find(text, at + 1))
            ++n;
        return n;
    };
    // The text waited for never comes, so each round is a 100 ms wait that lets more output
    // arrive; 100 rounds make up the ten seconds.
    for (int i = 0; i < 100 && count() < times; ++i)
        server.WaitForOutput("\x01 not in any log", 100ms);
    return count() >= times;
}

// Named, not written in braces at each use: GCC 12 takes an aggregate so made for uninitialised.
const remoting::TDBXTLSSettings Plain;

remoting::TDBXSignInSettings As(const std::string& user, const std::string& password)
{
    remoting::TDBXSignInSettings signIn;
    signIn.user = user;
    signIn.password = password;
    return signIn;
}

// "signed in" when the user's connection opens and a call on it runs, else what the client was told.
std::string SignIn(std::uint16_t port, const std::string& user, const std::string& password)
{
    // Failures become text, so that a test can compare the outcome with one string. The remote
    // error is caught ahead of the general one because only it has the class name that goes in
    // front of the message.
    try {
        remoting::TDBXConnection connection;
        connection.Open("127.0.0.1", port, 32, 10s, Plain, As(user, password));
        auto command = connection.CreateCommand();
        command->CommandType = remoting::TDBXCommand::ServerMethod;
        command->Text = "TServerMethods.ReverseString";
        command->Prepare();
        command->Parameters()[0].Value().SetWideString(u"ab");
        command->ExecuteUpdate();
        return command->Parameters()[1].Value().GetWideString() == u"ba" ? "signed in" : "wrong answer";
    } catch (const remoting::ERemoteException& e) {
        return std::string(e.ClassName()) + ": " + e.Message();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Has the form SignIn gives a remote error, class name, colon and message. An unknown user and a
// wrong password are both expected to give this same text, so that the answer does not tell which
// names exist.
const std::string Wrong = "ESignInFailed: Wrong user name or password";

// A refused connection, a timeout and a missing route all count as not reachable; a connection
// that succeeds is closed on return.
bool Reachable(const std::string& address, std::uint16_t port)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({ boost::asio::ip::make_address(address), port }, ec);
    return !ec;
}

TEST(SignInHostTest, AUsersFileThatCannotBeUsedOrABindThatWouldSendPasswordsInTheClearEndsTheStart)
{
    const TTestUsersFile users({ { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt } });
    const TTestUsersFile plain({ { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt } });
    plain.WriteText("ann:ann's pass\n");
    struct TCase {
        const char* what;
        std::vector<std::string> args;
        std::string says;
    };
    const TCase cases[] = {
        { "a plain password", { "--users", plain.Path(), "--bind", "127.0.0.1" },
            "wordserver: The users file " + plain.Path() + ", line 1: not a yescrypt ($y$) or SHA-512" },
        { "a missing file", { "--users", plain.Path() + ".none", "--bind", "127.0.0.1" },
            "wordserver: Cannot read the users file " + plain.Path() + ".none: No such file or directory" },
        { "every address, given", { "--users", users.Path(), "--bind", "0.0.0.0" },
            "wordserver: --users without TLS sends passwords in the clear: it may bind only a loopback "
            "address, not 0.0.0.0" },
        { "a network address", { "--users", users.Path(), "--bind", "192.0.2.1" },
            "it may bind only a loopback address, not 192.0.2.1; give --tls-cert and --tls-key" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = Wordserver(c.args);
        // The program has ended before its output is looked at, so a banner printed late cannot be
        // missed.
        EXPECT_EQ(server.WaitForExit(), 2);
        EXPECT_NE(server.Err().find(c.says), std::string::npos) << server.Err();
        EXPECT_EQ(server.Out().find("TCP/IP port"), std::string::npos) << "half started";
    }
}

TEST(SignInHostTest, WithoutTLSTheDefaultBindIsLoopbackOnlyAndTheLogSaysWhy)
{
    const TTestUsersFile users({ { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt } });
    // No --bind here: the choice of loopback has to come from the program itself.
    auto server = Wordserver({ "--users", users.Path() });
    const auto port = TCPPort(server);
    ASSERT_NE(port, 0) << server.Out() << server.Err();
    EXPECT_TRUE(LogSays(server, "wordserver: --users without TLS: listening on 127.0.0.1 only"))
        << server.Err();
    EXPECT_TRUE(LogSays(server, "serving TCP on 127.0.0.1:" + std::to_string(port))) << server.Err();
    EXPECT_EQ(SignIn(port, "ann", "ann's pass"), "signed in");
    // Checked only where the machine has a network address of its own; elsewhere the two log lines
    // above are the evidence for the bind.
    if (const auto own = testkit::OwnNetworkAddress()) {
        SCOPED_TRACE(*own);
        EXPECT_FALSE(Reachable(*own, port));
    }
}

// A call-back that holds the call in the server until the test lets it go on.
class THeldCallback : public remoting::TDBXCallback {
public:
    // The promise is held by reference and must outlive the call; the test joins its thread before
    // the promise goes out of scope.
    THeldCallback(std::promise<void>& reached, std::shared_future<void> release)
        : FReached(reached)
        , FRelease(std::move(release))
    { }
    // Only the first word is held. "abc de" brings a second call, and setting the promise twice
    // would throw, so FHeld lets that one straight through. Returning true asks the server to go
    // on reversing.
    boost::json::value Execute(const boost::json::value&) override
    {
        if (!FHeld) {
            FHeld = true;
            FReached.set_value();
            FRelease.wait();
        }
        return true;
    }

private:
    std::promise<void>& FReached;
    std::shared_future<void> FRelease;
    bool FHeld { false };
};

TEST(SignInHostTest, SIGHUPReadsTheUsersFileAgainAndABadOneKeepsTheOldUsersWhileACallGoesOn)
{
    const TTestUsersFile users({ { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt } });
    auto server = Wordserver({ "--users", users.Path() });
    const auto port = TCPPort(server);
    ASSERT_NE(port, 0) << server.Out() << server.Err();

    // A word stream signed in as ann, held inside its first call-back all through the reloads.
    std::promise<void> reached;
    // Set once the reloads are done; until then the call stays in the server.
    std::promise<void> release;
    std::string inProgress;
    // Anything thrown is caught here, since an exception leaving a thread ends the whole process.
    // Its text goes into inProgress and fails the comparison at the end of the test. The main
    // thread reads inProgress only after the join.
    std::thread call([&] {
        try {
            remoting::TDBXConnection connection;
            connection.Open("127.0.0.1", port, 32, 30s, Plain, As("ann", "ann's pass"));
            auto command = connection.CreateCommand();
            command->CommandType = remoting::TDBXCommand::ServerMethod;
            command->Text = "TServerMethods.ReverseWordsInStream";
            command->Prepare();
            command->Parameters()[0].Value().SetCallbackValue(
                std::make_unique<THeldCallback>(reached, release.get_future().share()));
            command->Parameters()[1].Value().SetStream(std::make_shared<rtl::TStringStream>("abc de"), true);
            command->ExecuteUpdate();
            auto result = command->Parameters()[2].Value().GetStream(false);
            inProgress = std::string(dynamic_cast<rtl::TMemoryStream&>(*result).Bytes());
        } catch (const std::exception& e) {
            inProgress = e.what();
        }
    });
    // A failure here is only noted. An assertion that returned would destroy a thread that was
    // never joined, which terminates the process; the same holds for the checks below, up to the
    // join.
    const bool held = reached.get_future().wait_for(10s) == std::future_status::ready;
    EXPECT_TRUE(held) << "the call reached its call-back";

    // Carl is not in the file yet, which shows that the later sign-in is due to the reload.
    EXPECT_EQ(SignIn(port, "carl", "carl's pass"), Wrong);
    // The two users have different kinds of hash, so the reload covers both that the server
    // accepts.
    users.Write({ { "ann", "ann's pass", TTestUsersFile::TMethod::Yescrypt },
        { "carl", "carl's pass", TTestUsersFile::TMethod::SHA512 } });
    server.Signal(SIGHUP);
    // The signal is handled at some later moment; the log line tells that the new users are in
    // force before the next sign-in.
    EXPECT_TRUE(LogSays(server, "wordserver: SIGHUP: users file read again")) << server.Err();
    EXPECT_EQ(SignIn(port, "carl", "carl's pass"), "signed in");

    // Carl's password unhashed, and no ann at all: had any of this file been taken over, one of
    // the sign-ins below would change.
    users.WriteText("carl:carl's pass\n");
    server.Signal(SIGHUP);
    EXPECT_TRUE(LogSays(server,
        "sign-in: users file not reloaded, the old users stay: The users file " + users.Path()
            + ", line 1: not a yescrypt"))
        << server.Err();
    // Both users from the last good file still get in, and the check of the password is still
    // made: carl with ann's password is refused.
    EXPECT_EQ(SignIn(port, "carl", "carl's pass"), "signed in");
    EXPECT_EQ(SignIn(port, "ann", "ann's pass"), "signed in");
    EXPECT_EQ(SignIn(port, "carl", "ann's pass"), Wrong);

    // The held call goes on only now, after one good and one bad reload, and must still give both
    // words reversed.
    release.set_value();
    call.join();
    EXPECT_EQ(inProgress, "cba ed");
    // Being told to stop is a normal end, so the exit code is 0.
    server.Signal(SIGTERM);
    EXPECT_EQ(server.WaitForExit(), 0) << server.Err();
}

} // namespace
} // namespace wordserver::test
