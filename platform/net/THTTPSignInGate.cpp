#include "platform/net/THTTPSignInGate.h"

#include "platform/rtl/TLog.h"
#include "platform/signin/TBasicCredentials.h"
#include "platform/signin/TSignIn.h"

#include <boost/asio/post.hpp>

namespace net {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

constexpr std::string_view Missing = "This server asks for a user name and password";
constexpr std::string_view Wrong = "Wrong user name or password";

THTTPResponse Refusal(http::status status, std::string_view message)
{
    THTTPResponse response { status, 11 };
    response.set(http::field::content_type, "application/json");
    // The messages are fixed texts of ours with nothing to escape.
    std::string body = "{\"error\":\"";
    body += message;
    body += "\"}";
    response.body() = std::move(body);
    response.keep_alive(false);
    return response;
}

THTTPResponse Unauthorized(std::string_view message)
{
    auto response = Refusal(http::status::unauthorized, message);
    std::string challenge = "Basic realm=\"";
    challenge += THTTPSignInGate::Realm;
    challenge += "\", charset=\"UTF-8\"";
    response.set(http::field::www_authenticate, challenge);
    response.prepare_payload();
    return response;
}

THTTPSignInGate::TAdmission AdmissionOf(const signin::TVerdict& verdict)
{
    using TKind = signin::TVerdict::TKind;
    THTTPSignInGate::TAdmission admission;
    if (verdict.kind == TKind::Accepted) {
        admission.user = verdict.user;
    } else if (verdict.kind == TKind::Throttled) {
        const auto seconds = std::to_string(verdict.wait.count());
        auto response = Refusal(http::status::too_many_requests,
            "Too many failed sign-ins from this address; try again in " + seconds + " s");
        response.set(http::field::retry_after, seconds);
        response.prepare_payload();
        admission.refusal = std::move(response);
    } else {
        admission.refusal = Unauthorized(Wrong);
    }
    return admission;
}

} // namespace

THTTPSignInGate::THTTPSignInGate(std::shared_ptr<signin::TSignIn> signIn)
    : FSignIn(std::move(signIn))
{
    for (std::size_t i = 0; i < ThreadCount; ++i)
        FThreads.emplace_back([this] { Work(); });
}

THTTPSignInGate::~THTTPSignInGate()
{
    Stop();
}

void THTTPSignInGate::Admit(
    const THTTPRequest& request, const std::string& address, asio::io_context& loop, TNext next)
{
    const auto credentials = signin::TBasicCredentials::Parse(request[http::field::authorization]);
    if (!credentials)
        return next({ {}, Unauthorized(Missing) });
    if (auto verdict = FSignIn->QuickCheck(credentials->name, credentials->password, address))
        return next(AdmissionOf(*verdict));
    std::unique_lock lock(FLock);
    if (FStopping) {
        lock.unlock();
        auto response = Refusal(http::status::service_unavailable, "The server is stopping");
        response.prepare_payload();
        return next({ {}, std::move(response) });
    }
    FQueue.push_back([this, credentials = *credentials, address, &loop, next = std::move(next)]() mutable {
        TAdmission admission;
        try {
            admission = AdmissionOf(FSignIn->Check(credentials.name, credentials.password, address));
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("sign-in: check failed: ") + e.what());
            admission = { {}, Unauthorized(Wrong) };
        }
        // The request goes on on its own loop; what holds the session goes there with it.
        asio::post(loop, [next = std::move(next), admission = std::move(admission)]() mutable {
            next(std::move(admission));
        });
    });
    lock.unlock();
    FWake.notify_one();
}

void THTTPSignInGate::Stop()
{
    {
        const std::lock_guard lock(FLock);
        if (FStopping)
            return;
        FStopping = true;
    }
    FWake.notify_all();
    for (auto& thread : FThreads)
        thread.join();
    FThreads.clear();
}

void THTTPSignInGate::Work()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FStopping || !FQueue.empty(); });
            if (FQueue.empty())
                return;
            task = std::move(FQueue.front());
            FQueue.pop_front();
        }
        try {
            task();
        } catch (...) {
            // Out of memory posting the request on: its session ends when its loop goes.
        }
    }
}

} // namespace net
