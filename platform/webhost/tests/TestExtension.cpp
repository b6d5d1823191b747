// An extension for the host's tests, built on the web framework like a real one. Its module
// echoes requests, raises on demand and has a slow action held by a gate; requests under
// "/control/" bypass the framework and steer the gate or report what the entry points returned,
// and those under "/throw/" throw out of the entry point itself.

#include "platform/rtl/Exception.h"
#include "platform/webapp/TISAPIApplication.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

using namespace webapp;

namespace {

// Shared by all module instances, since it lies outside them: requests wait on it in Slow(), and
// Control() opens it from another thread.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Opened;
    // Guarded by Mutex. Nothing sets it back, so once the gate is open later requests pass
    // straight through.
    bool Open = false;
    // Requests now inside Slow(); atomic because Control() reads it without the lock.
    std::atomic<int> Running { 0 };
};

TGate Gate;
// What HttpExtensionProc returned for requests that went through the framework; control requests
// and those that throw are not counted.
std::atomic<int> PendingResults { 0 }, SuccessResults { 0 }, ErrorResults { 0 };

// With "ms=1500" it sleeps 1500 milliseconds; with another query it waits for the gate.
void Slow(const TWebRequest& request, TWebResponse& response)
{
    ++Gate.Running;
    if (request.Query().starts_with("ms=")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.Query().substr(3))));
    } else {
        std::unique_lock lock(Gate.Mutex);
        // The predicate lets a request through when the gate was opened before it came, and guards
        // against spurious wake-ups. After 60 seconds the request goes on anyway, so a forgotten
        // gate cannot hold it for good.
        Gate.Opened.wait_for(lock, std::chrono::seconds(60), [] { return Gate.Open; });
    }
    response.SetContent("slow done");
    --Gate.Running;
}

// Builds one module with its actions. The application gets this function rather than a module, so
// it can make further instances for requests that run at the same time.
std::unique_ptr<TWebModule> NewTestModule()
{
    auto module = std::make_unique<TWebModule>("TestModule");
    TWebActionItem& echo = module->AddAction();
    echo.PathInfo = "/echo*";
    echo.OnAction = [](TWebActionItem&, TWebRequest& request, TWebResponse& response, bool&) {
        response.SetContentType("text/plain");
        response.SetCustomHeader("X-Echo", "yes");
        // Six fields split by bars, empty ones included: a plain GET of /echo/1 gives
        // "GET|/echo/1|/echo/1|||". The path comes decoded first and raw second.
        response.SetContent(request.Method() + "|" + request.PathInfo() + "|" + request.RawPathInfo() + "|"
            + request.Query() + "|" + request.GetFieldByName("X-Test") + "|" + request.Content());
    };
    TWebActionItem& whoami = module->AddAction();
    whoami.PathInfo = "/whoami";
    whoami.OnAction = [](TWebActionItem&, TWebRequest& request, TWebResponse& response, bool&) {
        response.SetContentType("text/plain");
        // "(none)" marks a variable the host does not know, which an empty value would not show.
        response.SetContent(request.ServerVariable("AUTH_USER").value_or("(none)") + "|"
            + request.ServerVariable("REMOTE_USER").value_or("(none)") + "|"
            + request.ServerVariable("AUTH_TYPE").value_or("(none)"));
    };
    TWebActionItem& slow = module->AddAction();
    slow.PathInfo = "/slow";
    slow.OnAction = [](TWebActionItem&, TWebRequest& request, TWebResponse& response, bool&) {
        Slow(request, response);
    };
    TWebActionItem& raise = module->AddAction();
    raise.PathInfo = "/raise";
    raise.OnAction = [](TWebActionItem&, TWebRequest&, TWebResponse&, bool&) {
        throw rtl::EConvertError("'abc' is not a valid integer value");
    };
    // Not one of the framework's own exceptions: the tests expect its class on the error page but
    // not its text.
    TWebActionItem& raiseOther = module->AddAction();
    raiseOther.PathInfo = "/raise-other";
    raiseOther.OnAction
        = [](TWebActionItem&, TWebRequest&, TWebResponse&, bool&) { throw std::logic_error("hidden"); };
    TWebActionItem& declined = module->AddAction();
    declined.PathInfo = "/declined";
    // Clearing handled passes the request on, and the default action answers it.
    declined.OnAction = [](TWebActionItem&, TWebRequest&, TWebResponse&, bool& handled) { handled = false; };
    TWebActionItem& fallback = module->AddAction();
    fallback.Default = true;
    fallback.OnAction = [](TWebActionItem&, TWebRequest&, TWebResponse& response, bool&) {
        response.SetContent("default page");
    };
    return module;
}

TISAPIApplication Application(&NewTestModule);

// Answers on the calling thread without taking a module, so it works while slow requests hold
// theirs. Any command but "open" just reports the counters.
DWORD Control(EXTENSION_CONTROL_BLOCK& ecb, const std::string& command)
{
    if (command == "open") {
        // The flag changes under the lock, so a request between its check and its wait cannot miss
        // the notification.
        const std::lock_guard lock(Gate.Mutex);
        Gate.Open = true;
        Gate.Opened.notify_all();
    }
    const std::string text = "running=" + std::to_string(Gate.Running)
        + " pending=" + std::to_string(PendingResults) + " success=" + std::to_string(SuccessResults)
        + " error=" + std::to_string(ErrorResults);
    // Arrays rather than literals, because the call-back takes pointers to non-const data. The
    // header text goes in through the DWORD pointer and ends with the blank line that closes the
    // headers.
    char status[] = "200 OK";
    char headers[] = "Content-Type: text/plain\r\n\r\n";
    ecb.ServerSupportFunction(
        ecb.ConnID, HSE_REQ_SEND_RESPONSE_HEADER, status, nullptr, reinterpret_cast<DWORD*>(headers));
    DWORD size = static_cast<DWORD>(text.size());
    ecb.WriteClient(ecb.ConnID, text.data(), &size, 0);
    return HSE_STATUS_SUCCESS;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL GetExtensionVersion(HSE_VERSION_INFO* version)
{
    return Application.GetExtensionVersion(version);
}

// The special paths are sorted out before the framework sees the request, so neither its pool nor
// its exception handling touches them.
__attribute__((visibility("default"))) DWORD HttpExtensionProc(EXTENSION_CONTROL_BLOCK* ecb)
{
    const std::string path = ecb->lpszPathInfo;
    // "/control/" has 9 characters, so "/control/open" leaves "open".
    if (path.starts_with("/control/"))
        return Control(*ecb, path.substr(9));
    // Failures the framework would catch, thrown past it to the host.
    if (path == "/throw/logic")
        throw std::logic_error("a fault of the extension's own");
    // Not derived from std::exception, so a handler for that type alone would miss it.
    if (path == "/throw/int")
        throw 42;
    const DWORD result = Application.HttpExtensionProc(ecb);
    (result == HSE_STATUS_PENDING          ? PendingResults
            : result == HSE_STATUS_SUCCESS ? SuccessResults
                                           : ErrorResults)++;
    return result;
}

__attribute__((visibility("default"))) BOOL TerminateExtension(DWORD flags)
{
    // Has to come before the printout: the count only shows that the workers have ended if it is
    // read after this call returns.
    const BOOL result = Application.TerminateExtension(flags);
    // Whether any request was still inside the module when the pool let TerminateExtension return.
    std::printf("terminated: running=%d\n", Gate.Running.load());
    // Standard output is a pipe under test and so buffered in blocks; the flush sends the line out
    // at once.
    std::fflush(stdout);
    return result;
}

} // extern "C"
