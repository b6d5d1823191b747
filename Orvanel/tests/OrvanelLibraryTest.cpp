// Orvanel.so driven in this process through its three exports, with control blocks of our own:
// what the library exports, the pool and its shutdown, the error page, and, in a copy of this
// program named "httpd.exe", the requests handled on the calling thread.

#include "Orvanel/tests/TFakeRequest.h"
#include "platform/webhost/tests/THostProcess.h"

#include <array>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

using orvanel::testing::TFakeRequest;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

const std::string Page = "<html><heading/><body>Marrowind Server</body></html>";

// Compared byte for byte, and its size gives the expected Content-Length, so the line ends and
// tags must match what the application sends exactly.
std::string ErrorPage(const std::string& className, const std::string& message)
{
    return "<html><title>Internal Server Error 500</title>\r\n<h1>Internal Server Error "
           "500</h1><hr>\r\nException: "
        + className + "<br>\r\nMessage: " + message + "<br></html>\r\n";
}

// The library, loaded once for the whole test program as a web server would load it.
struct TLibrary {
    // RTLD_NOW resolves every function as the library loads, so a missing one fails here and not
    // in the middle of a test. RTLD_LOCAL keeps the library's names out of the program's own
    // symbol lookup.
    TLibrary()
        : Handle(dlopen(ORVANEL_LIBRARY, RTLD_NOW | RTLD_LOCAL))
    {
        if (!Handle)
            throw std::runtime_error(dlerror());
        GetExtensionVersion = reinterpret_cast<PFN_GETEXTENSIONVERSION>(dlsym(Handle, "GetExtensionVersion"));
        HttpExtensionProc = reinterpret_cast<PFN_HTTPEXTENSIONPROC>(dlsym(Handle, "HttpExtensionProc"));
        TerminateExtension = reinterpret_cast<PFN_TERMINATEEXTENSION>(dlsym(Handle, "TerminateExtension"));
    }

    // Never closed: the library's globals, the application among them, serve all tests of this
    // process.
    void* Handle;
    PFN_GETEXTENSIONVERSION GetExtensionVersion;
    PFN_HTTPEXTENSIONPROC HttpExtensionProc;
    PFN_TERMINATEEXTENSION TerminateExtension;
};

TLibrary& Library()
{
    // Loaded at the first call. If the constructor throws, the static stays unmade and the next
    // call tries again.
    static TLibrary library;
    return library;
}

bool RunningAsHttpd()
{
    // The link leads to the file being run, whatever name was passed in argv[0].
    return std::filesystem::read_symlink("/proc/self/exe").filename() == "httpd.exe";
}

// Each test runs the library's life once: versioned, serving, terminated.
class OrvanelLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (RunningAsHttpd())
            GTEST_SKIP() << "runs in the program under its own name";
        ASSERT_TRUE(Library().GetExtensionVersion(&Version));
    }
    // The shutdown test has already terminated the extension itself, so the library must accept a
    // second call.
    void TearDown() override { Library().TerminateExtension(HSE_TERM_MUST_UNLOAD); }

    HSE_VERSION_INFO Version {};
};

class OrvanelAsHttpd : public OrvanelLibraryTest {
protected:
    void SetUp() override
    {
        // Replaces the base class's SetUp without calling it, as that one skips under this very
        // name.
        if (!RunningAsHttpd())
            GTEST_SKIP() << "runs in a copy of this program named httpd.exe";
        ASSERT_TRUE(Library().GetExtensionVersion(&Version));
    }
};

} // namespace

TEST(OrvanelExportsTest, TheLibraryExportsItsThreeEntryPointsAndNothingElse)
{
    // -D lists the dynamic symbols and --defined-only leaves out those the library imports. The
    // deleter closes the pipe however the test ends.
    const std::unique_ptr<FILE, decltype(&pclose)> nm(
        popen("nm -D --defined-only '" ORVANEL_LIBRARY "'", "r"), &pclose);
    ASSERT_TRUE(nm);
    std::set<std::string> exported;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), nm.get())) {
        std::istringstream fields(line.data());
        std::string address, type, name;
        // A line reads address, type, name, so the third field is the one to keep. Comparing whole
        // sets then catches an extra export as well as a lost one.
        fields >> address >> type >> name;
        exported.insert(name);
    }
    EXPECT_EQ(exported,
        (std::set<std::string> { "GetExtensionVersion", "HttpExtensionProc", "TerminateExtension" }));
}

TEST_F(OrvanelLibraryTest, GetExtensionVersionGivesVersionTwoAndAnEmptyDescription)
{
    // The major version is in the high word and the minor in the low one: 0x20000 is 2.0.
    EXPECT_EQ(Version.dwExtensionVersion, 0x20000u);
    EXPECT_STREQ(Version.lpszExtensionDesc, "");
}

TEST_F(OrvanelLibraryTest, ARequestIsQueuedAndAWorkerFinishesTheSession)
{
    TFakeRequest request("GET", "/");
    EXPECT_EQ(Library().HttpExtensionProc(&request.Ecb()), HSE_STATUS_PENDING);
    // Pending means a worker still uses the control block, so the answer is read, and the request
    // may go, only after this wait.
    ASSERT_TRUE(request.WaitUntilDone(30s));
    EXPECT_EQ(request.Status(), "200 OK");
    EXPECT_THAT(request.Headers(), HasSubstr("Content-Type: text/html\r\n"));
    EXPECT_EQ(request.Body(), Page);
}

TEST_F(OrvanelLibraryTest, TerminateExtensionReturnsOnlyWhenTheWorkersHaveEnded)
{
    std::array<TFakeRequest, 3> requests { TFakeRequest("GET", "/"), TFakeRequest("GET", "/a"),
        TFakeRequest("GET", "/b") };
    for (TFakeRequest& request : requests) {
        // Held before it is handed over, or a worker could finish the answer first.
        request.HoldWrites();
        ASSERT_EQ(Library().HttpExtensionProc(&request.Ecb()), HSE_STATUS_PENDING);
    }
    // Once all three are writing, each occupies a worker, and the shutdown has something to wait
    // for.
    for (TFakeRequest& request : requests)
        ASSERT_TRUE(request.WaitUntilWriting(30s));

    // Needs a thread of its own, as the call blocks. Without launch::async it could be deferred,
    // and wait_for would then report that instead of a timeout.
    auto terminated
        = std::async(std::launch::async, [] { return Library().TerminateExtension(HSE_TERM_MUST_UNLOAD); });
    // The timeout is the expected result: the call has not returned while the writes are held.
    EXPECT_EQ(terminated.wait_for(300ms), std::future_status::timeout);
    for (TFakeRequest& request : requests)
        request.ReleaseWrites();
    EXPECT_EQ(terminated.get(), TRUE);
    for (TFakeRequest& request : requests) {
        EXPECT_TRUE(request.WaitUntilDone(0ms)); // already: the workers ended first
        EXPECT_EQ(request.Body(), Page);
    }
}

TEST_F(OrvanelLibraryTest, AnExceptionWhileAnsweringGivesTheErrorPage)
{
    TFakeRequest request("GET", "/");
    // Only the first header fails, so the error page can still be sent with the second. The
    // exception's message turns up twice, as the status text and in the page.
    request.FailFirstHeader();
    EXPECT_EQ(Library().HttpExtensionProc(&request.Ecb()), HSE_STATUS_PENDING);
    ASSERT_TRUE(request.WaitUntilDone(30s));
    const std::string page = ErrorPage("EWriteError", "Sending the response header failed");
    EXPECT_EQ(request.Status(), "500 Sending the response header failed");
    EXPECT_EQ(request.Headers(),
        "Content-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n");
    EXPECT_EQ(request.Body(), page);
}

// Reading the announced body throws inside DispatchREST. DispatchRequest catches that and sets
// just the status, so the application's error page, with its class and message, does not appear.
TEST_F(OrvanelLibraryTest, AFailureInsideTheRemotingDispatcherIsABare500)
{
    TFakeRequest request("POST", "/remoting/rest/TServerMethods/ReverseString");
    request.AnnounceUnreadableBody(10);
    EXPECT_EQ(Library().HttpExtensionProc(&request.Ecb()), HSE_STATUS_PENDING);
    ASSERT_TRUE(request.WaitUntilDone(30s));
    EXPECT_EQ(request.Status(), "500 Internal Server Error");
    EXPECT_EQ(request.Body(), "");
}

TEST(OrvanelAsHttpdTest, AHostNamedHttpdExeHasItsRequestsHandledOnItsOwnThreads)
{
    // Keeps the copy from copying and starting itself in turn if it is run without the filter.
    if (RunningAsHttpd())
        GTEST_SKIP();
    const std::string copy = webhost::testing::THostProcess::CopyProgramAs("/proc/self/exe", "httpd.exe");
    // The quotes keep the shell from expanding the star, and 2>&1 brings the copy's error output
    // into the text searched below.
    const std::string command = "'" + copy + "' --gtest_filter='OrvanelAsHttpd.*' 2>&1";
    std::string output;
    {
        // pclose waits for the copy to end, so leaving this block makes it fit to be removed.
        const std::unique_ptr<FILE, decltype(&pclose)> child(popen(command.c_str(), "r"), &pclose);
        std::array<char, 4096> chunk;
        while (std::fgets(chunk.data(), chunk.size(), child.get()))
            output += chunk.data();
        errno = 0;
    }
    std::filesystem::remove_all(std::filesystem::path(copy).parent_path());
    // The count is that of the OrvanelAsHttpd tests: adding or removing one means changing it
    // here.
    EXPECT_THAT(output, HasSubstr("[  PASSED  ] 2 tests."));
    EXPECT_THAT(output, ::testing::Not(HasSubstr("SKIPPED"))) << output;
    EXPECT_THAT(output, ::testing::Not(HasSubstr("FAILED"))) << output;
}

TEST_F(OrvanelAsHttpd, RequestsAreHandledOnTheCallingThreadAndNeverPending)
{
    for (const char* path : { "/", "/other", "/remoting/rest/TServerMethods/ReverseString/abc" }) {
        TFakeRequest request("GET", path);
        // Success says the answer is complete on return, so the body can be read without waiting
        // and no end of session is reported.
        EXPECT_EQ(Library().HttpExtensionProc(&request.Ecb()), HSE_STATUS_SUCCESS) << path;
        EXPECT_FALSE(request.WaitUntilDone(0ms)) << "no session to finish";
        EXPECT_THAT(request.Body(), ::testing::AnyOf(Page, "{\"result\":[\"cba\"]}"));
    }
}

TEST_F(OrvanelAsHttpd, TheThirtyThirdRequestAtOnceGetsTheErrorPage)
{
    // Held by pointer, so a request stays in place as the vector grows while threads use it.
    // Declared before the futures, which are destroyed first and wait for their threads.
    std::vector<std::unique_ptr<TFakeRequest>> slow;
    std::vector<std::future<DWORD>> results;
    for (int i = 0; i < 32; ++i) {
        TFakeRequest& request = *slow.emplace_back(std::make_unique<TFakeRequest>("GET", "/"));
        request.HoldWrites();
        // Each call blocks its caller while its writes are held, so 32 at once take 32 threads.
        results.push_back(std::async(
            std::launch::async, [&request] { return Library().HttpExtensionProc(&request.Ecb()); }));
    }
    // All 32 must be inside the library before the next request, or that one could still find
    // room.
    for (auto& request : slow)
        ASSERT_TRUE(request->WaitUntilWriting(30s));

    TFakeRequest refused("GET", "/");
    EXPECT_EQ(Library().HttpExtensionProc(&refused.Ecb()), HSE_STATUS_ERROR);
    const std::string message = "Maximum number of concurrent connections exceeded.  Please try again later";
    EXPECT_EQ(refused.Status(), "500 " + message);
    EXPECT_EQ(refused.Body(), ErrorPage("EWebException", message));

    // Must come before the results are fetched: get() would otherwise wait for calls that cannot
    // end.
    for (auto& request : slow)
        request->ReleaseWrites();
    for (auto& result : results)
        EXPECT_EQ(result.get(), HSE_STATUS_SUCCESS);
    for (auto& request : slow)
        EXPECT_EQ(request->Body(), Page);
}
