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
{ }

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
    {
        // Handed over under the lock, so that Stop's join runs every check handed over before it.
        const std::lock_guard lock(FLock);
        if (!FStopping)
            return asio::post(
                FPool, [this, credentials = *credentials, address, &loop, next = std::move(next)]() mutable {
                    Check(credentials, address, loop, std::move(next));
                });
    }
    auto response = Refusal(http::status::service_unavailable, "The server is stopping");
    response.prepare_payload();
    next({ {}, std::move(response) });
}

// On a thread of the pool: the crypt(3), then the request goes on on its own loop, and what holds
// the session goes there with it.
void THTTPSignInGate::Check(const signin::TBasicCredentials& credentials, const std::string& address,
    asio::io_context& loop, TNext next) noexcept
{
    try {
        TAdmission admission;
        try {
            admission = AdmissionOf(FSignIn->Check(credentials.name, credentials.password, address));
        } catch (const std::exception& e) {
            rtl::TLog::Write(std::string("sign-in: check failed: ") + e.what());
            admission = { {}, Unauthorized(Wrong) };
        }
        asio::post(loop, [next = std::move(next), admission = std::move(admission)]() mutable {
            next(std::move(admission));
        });
    } catch (...) {
        // Out of memory posting the request on: its session ends when its loop goes.
    }
}

void THTTPSignInGate::Stop()
{
    {
        const std::lock_guard lock(FLock);
        if (FStopping)
            return;
        FStopping = true;
    }
    FPool.join(); // the checks handed over before run to their end
}

} // namespace net
